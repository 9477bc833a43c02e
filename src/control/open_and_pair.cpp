// Opening a stereo file or a left/right pair: the file dialogs, finding a right file, loading,
// and what every open does first.
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "control/navigator.h"
#include "image/picture_type.h"
#include "platform/paths.h"
#include "platform/string_table.h"

namespace tavora {

Navigator::Navigator(ViewState& view, PictureState& picture, ImageSlots& slots, CommandHub& hub,
                     Shell& shell, SettingsStore& store, RecentFiles& recent,
                     NavigationServices services)
    : view_(view),
      picture_(picture),
      slots_(slots),
      hub_(hub),
      shell_(shell),
      store_(store),
      recent_(recent),
      services_(std::move(services)),
      null_movie_player_(shell),
      null_viewer_360_(shell),
      movie_player_(services_.movie_player ? *services_.movie_player : null_movie_player_),
      viewer_360_(services_.viewer_360 ? *services_.viewer_360 : null_viewer_360_) {}

void Navigator::ConnectTo(CommandHub& hub) {
  hub.Connect(CommandId::kAskStereoFile, [this] { AskStereoFile(); });
  hub.Connect(CommandId::kOpenStereoFile, [this] { OpenStereoFile(); });
  hub.Connect(CommandId::kAskLeftFile, [this] { AskLeftFile(); });
  hub.Connect(CommandId::kOpenPair, [this] { OpenPair(); });
  hub.Connect(CommandId::kAskList, [this] { AskList(); });
  hub.Connect(CommandId::kOpenList, [this] { OpenList(); });
  hub.Connect(CommandId::kNext, [this] { Step(true); });
  hub.Connect(CommandId::kPrevious, [this] { Step(false); });
  hub.Connect(CommandId::kReload, [this] { Reload(); });
  hub.Connect(CommandId::kFolderWatch, [this] { ToggleFolderWatch(); });
  for (int k = 0; k < RecentFiles::kPairs; ++k)
    hub.Connect(Nth(CommandId::kRecentFirst, k), [this, k] { OpenRecent(k); });
  for (const CommandId command : MovieCommands())
    hub.Connect(command, [this, command] { movie_player_.Control(command); });
  hub.Connect(CommandId::kOpen360, [this] { Open360(); });
  hub.Connect(CommandId::kShow360, [this] { Show360(); });
  hub.ConnectTimer(kTimerEyeFi, [this] { WatchTick(); });
}

// The shown file in the 360 viewer, in the mode and swap last chosen for it.
void Navigator::Show360() {
  if (left_file.empty()) return;
  viewer_360_.Show(left_file, store_.GetInt("n360mode", 0), store_.GetInt("n360swap", 0));
}

// From here on the files opened (chosen here, dropped, named on the command line, taken from the
// recent list) and the files stepped to go to the 360 viewer, until another open command.
void Navigator::Open360() {
  const std::vector<std::string> files = viewer_360_.Ask(open_folder_);
  if (files.empty()) return;
  in_360_ = true;
  current_file = files.front();
  shell_.PostCommand(CommandId::kOpenStereoFile);
}

// One file in the 360 viewer, stepping through the 360 files of its folder.
void Navigator::Open360File(const std::string& file) {
  CommonStart(true, file);
  open_folder_ = FolderOf(file);
  mode_ = NavigationMode::kSingle;
  EndListMode();
  SetPictures(ScanFolder(file, k360Media));
  Show360InFolder(file);
  UpdateRecent(file, {});
}

// A file of the scanned folder, in the mode and eye order last chosen.
void Navigator::Show360InFolder(const std::string& file) {
  Show360File(file, store_.GetInt("n360mode", 0), store_.GetInt("n360swap", 0), index(),
              int(pictures_.size()));
}

// The file in the viewer, as picture `index` of `count` in the titles.
void Navigator::Show360File(const std::string& file, int mode, int swap, int index, int count) {
  slots_.current = ImagePair{};
  viewer_360_.Show(file, mode, swap);
  left_file = file;
  right_file.clear();
  hub_.SetTitle(CommandHub::SingleTitle(file, index, count));
  view_.picture_shown = 1;
}

ScreenSize Navigator::Screen() const {
  return services_.screen ? services_.screen() : ScreenSize{};
}

PrepareContext Navigator::Context() {
  return PrepareContext{view_, picture_, Screen(), &shell_};
}

void Navigator::set_prefetch(bool on) {
  prefetch_on_ = on;
  // The job of a picture being loaded to be shown is not the "next" one: it stays.
  if (!on && !pending_) prefetcher_.Cancel();
}

void Navigator::SetPictures(FolderScan scan) {
  pictures_ = std::move(scan.names);
  hub_.sequence() = SequencePosition{int(pictures_.size()), scan.index};
}

// What every open does first: the show stops, whatever is shown goes.
void Navigator::CommonStart(bool close_music, const std::string& left, const std::string& right) {
  hub_.StopSlideShow();
  hub_.EndTransition();
  prefetcher_.CancelUnlessFor(left, right);
  if (close_music && music_open_) {
    if (services_.close_music) services_.close_music();
    music_open_ = false;
  }
  ClearForLoad(true);
  if (view_.full_screen && services_.move_to_full_screen) services_.move_to_full_screen();
}

void Navigator::ClearForLoad(bool every_slot) {
  // A load still under way is superseded; its result is dropped when it comes.
  if (pending_) {
    pending_.reset();
    shell_.ShowBusy(false);
  }
  ImagePair last_frame = CloseMovie();
  if (every_slot) {
    // The shown pair stays until what replaces it is ready (a movie that fails keeps it).
    ImagePair shown = std::move(slots_.current);
    slots_ = ImageSlots{};
    slots_.current = std::move(shown);
  } else {
    slots_.next = ImagePair{};
    slots_.working[0] = ImagePair{};
    slots_.working[1] = ImagePair{};
  }
  // The movie's last frame stays on screen as a still pair until a picture replaces it.
  if (last_frame.left && last_frame.right) slots_.current = std::move(last_frame);
  view_.movie_shown = 0;
  view_.geometry_changed = 1;
  picture_.comment.clear();
}

ImagePair Navigator::CloseMovie() {
  ImagePair pair;
  if (!view_.movie_shown) return pair;
  const Image frame = movie_player_.Close();
  view_.movie_shown = 0;
  if (!frame) return pair;
  PrepareContext ctx = Context();
  pair.left = ScreenViewFromHalf(ctx, frame, 0);
  pair.right = ScreenViewFromHalf(ctx, frame, 1);
  return pair;
}

void Navigator::ShowNextNow() {
  hub_.ShowNextPictures(/*forward=*/false);  // never through a transition
}

bool Navigator::OpenMovie(const std::string& left, const std::string& right) {
  // A step from one movie to the next closes the first here; its last frame stays if the next
  // cannot be played.
  ImagePair last_frame = CloseMovie();
  if (last_frame.left && last_frame.right) slots_.current = std::move(last_frame);
  if (view_.full_screen && services_.move_to_full_screen) services_.move_to_full_screen();
  // A movie that cannot be played leaves the picture shown before it on screen.
  if (!movie_player_.Open(left, right)) return false;
  slots_.current = ImagePair{};
  view_.movie_shown = 1;
  return true;
}

namespace {

// A movie name that is no regular file (a FIFO, a device, a folder) is refused before the
// player would wait on it; a missing one is the player's to report.
const std::string* IrregularFile(std::initializer_list<const std::string*> files) {
  for (const std::string* file : files) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(*file, error);
    if (!file->empty() && std::filesystem::exists(status) &&
        !std::filesystem::is_regular_file(status))
      return file;
  }
  return nullptr;
}

}  // namespace

void Navigator::LoadStills(const std::string& left, const std::string& right, Then then) {
  if (!loading_in_background()) {
    PrepareContext ctx = Context();
    if (!PrepareStillPictures(ctx, left, right, slots_.next)) {
      then(Loaded::kUnshown);
      return;
    }
    unshown_in_a_row_ = 0;
    then(Loaded::kPicture);
    return;
  }
  pending_ = PendingLoad{left, right, ++generation_, std::move(then)};
  StartPending();
}

void Navigator::StartPending() {
  if (!pending_) return;
  shell_.ShowBusy(true);
  const int generation = pending_->generation;
  prefetcher_.Load(pending_->left, pending_->right, view_, picture_, Screen(),
                   [this, alive = std::weak_ptr<int>(alive_), generation] {
                     services_.post_to_window([this, alive, generation] {
                       if (alive.lock()) FinishPending(generation);
                     });
                   });
}

void Navigator::FinishPending(int generation) {
  if (!pending_ || pending_->generation != generation) return;  // superseded
  Loaded loaded = Loaded::kNothing;
  switch (prefetcher_.Collect(pending_->left, pending_->right, view_, picture_, Screen(),
                              slots_.next, shell_)) {
    case Prefetcher::Outcome::kMissing:
    case Prefetcher::Outcome::kStale:
      // What the picture is prepared from changed meanwhile: prepare it again.
      StartPending();
      return;
    case Prefetcher::Outcome::kTaken:
      unshown_in_a_row_ = 0;
      loaded = Loaded::kPicture;
      break;
    case Prefetcher::Outcome::kFailed:
      loaded = Loaded::kUnshown;
      break;
  }
  const Then then = std::move(pending_->then);
  pending_.reset();
  shell_.ShowBusy(false);
  then(loaded);
}

Navigator::Loaded Navigator::LoadMovie(const std::string& left, const std::string& right) {
  if (const std::string* irregular = IrregularFile({&left, &right})) {
    picture_.load_failure = LoadFailure::kNotAPicture;
    picture_.failed_name = *irregular;
    return Loaded::kUnshown;
  }
  if (!OpenMovie(left, right)) return Loaded::kNothing;
  unshown_in_a_row_ = 0;
  return Loaded::kMovie;
}

void Navigator::LoadSingle(const std::string& file, Then then) {
  if (PictureTypeMatches(file, kMultiPicture) != 1 && PictureTypeMatches(file, kMovies) == 1) {
    then(LoadMovie(file, {}));
    return;
  }
  LoadStills(file, {}, std::move(then));
}

void Navigator::LoadPair(const std::string& left, const std::string& right, Then then) {
  const bool stills = PictureTypeMatches(left, kStillPictures) == 1 &&
                      PictureTypeMatches(right, kStillPictures) == 1;
  const bool movies =
      PictureTypeMatches(left, kMovies) == 1 && PictureTypeMatches(right, kMovies) == 1;
  if (stills) {
    LoadStills(left, right, std::move(then));
  } else if (movies) {
    then(LoadMovie(left, right));
  } else {
    slots_.current = ImagePair{};
    then(Loaded::kMixed);
  }
}

void Navigator::PassUnshown(bool forward, int count) {
  if (view_.slide_show_on && ++unshown_in_a_row_ < count) {
    shell_.PostCommand(forward ? CommandId::kNext : CommandId::kPrevious);
    return;
  }
  unshown_in_a_row_ = 0;
  TellUnshown();
}

void Navigator::TellUnshown() {
  const std::string name = "\"" + picture_.failed_name + "\"";
  switch (picture_.load_failure) {
    case LoadFailure::kNotAPicture:
      shell_.MessageBox(name + " is not a picture Tavora can show.", "Tavora",
                        MessageIcon::kWarning);
      break;
    case LoadFailure::kNoMemory:
      shell_.MessageBox("There is not enough memory to show " + name + ".", "Tavora",
                        MessageIcon::kWarning);
      break;
    case LoadFailure::kTooLarge:  // the loader named the size
    case LoadFailure::kNone:
      break;
  }
}

std::optional<ChosenFile> Navigator::AskFile(OpenDialogKind kind, std::string_view title,
                                             const std::string& start_folder) {
  if (!services_.ask_file) return std::nullopt;
  return services_.ask_file(kind, title, start_folder);
}

void Navigator::AskStereoFile() {
  in_360_ = false;  // the other open commands leave the 360 viewer's mode
  const std::optional<ChosenFile> chosen =
      AskFile(OpenDialogKind::kStereoFile, StringText(50), open_folder_);
  if (!chosen) return;
  filter = chosen->filter;
  current_file = chosen->path;
  OpenStereoFile();
}

void Navigator::OpenStereoFile() {
  if (current_file.empty()) return;
  current_file = AbsolutePath(current_file);
  const std::string file = current_file;
  if (!ReportMissing({file})) return;
  if (in_360_) {
    Open360File(file);
    return;
  }
  CommonStart(true, file);
  open_folder_ = FolderOf(file);
  mode_ = NavigationMode::kSingle;
  EndListMode();
  // The folder is the one to step through even when this file shows nothing.
  const bool mpo = PictureTypeMatches(file, kMultiPicture) == 1;
  SetPictures(ScanFolder(file, mpo ? kMultiPictureOrAvi : ScanKindFor(filter)));
  LoadSingle(file, [this, file](Loaded loaded) {
    if (loaded == Loaded::kUnshown) TellUnshown();
    if (!Showing(loaded)) return;
    if (loaded == Loaded::kPicture) ShowNextNow();
    left_file = file;
    right_file.clear();
    hub_.SetTitle(CommandHub::SingleTitle(file, index(), int(pictures_.size())));
    view_.picture_shown = 1;
    UpdateRecent(file, {});
    hub_.ShowOnStereoOutput();
    if (loaded == Loaded::kPicture) PrefetchNext();
  });
}

// A file that is gone (a recent entry, a name on the command line) would show as a black
// picture; say so instead and keep what is shown.
bool Navigator::ReportMissing(std::initializer_list<std::string> files) {
  for (const std::string& file : files) {
    if (IsRegularFile(file)) continue;
    shell_.MessageBox("Cannot open \"" + file + "\": there is no such file.", StringText(54),
                      MessageIcon::kWarning);
    return false;
  }
  return true;
}

bool Navigator::ConfirmPair(const std::string& right) {
  return shell_.AskYesNo(StringFormat<2688>(right), StringText(2689), MessageIcon::kQuestion);
}

void Navigator::AskLeftFile() {
  in_360_ = false;
  const std::optional<ChosenFile> chosen =
      AskFile(OpenDialogKind::kLeftFile, StringText(51), open_folder_);
  if (!chosen) return;
  filter = chosen->filter;
  right_from_folder_ = false;
  left_file = AbsolutePath(chosen->path);
  left_folder_ = FolderOf(left_file);

  if (const std::optional<std::string> partner = PairedName(left_file);
      partner && IsRegularFile(*partner) && ConfirmPair(*partner)) {
    right_file = *partner;
    OpenPair();
    return;
  }
  // A right folder remembered from an earlier pair: the same name there, or its partner.
  if (left_folder_ != right_folder_ && !right_folder_.empty()) {
    const std::string same = right_folder_ + FileNameOf(left_file);
    std::vector<std::string> candidates{same};
    if (std::optional<std::string> partner = PairedName(same)) candidates.push_back(*partner);
    for (const std::string& candidate : candidates) {
      if (IsRegularFile(candidate) && ConfirmPair(candidate)) {
        right_file = candidate;
        OpenPair();
        right_from_folder_ = true;
        return;
      }
    }
  }
  hub_.SetTitle(CommandHub::AskRightTitle(left_file));
  const std::optional<ChosenFile> right =
      AskFile(OpenDialogKind::kRightFile, StringText(52), left_folder_);
  if (!right) return;
  right_file = right->path;
  OpenPair();
}

void Navigator::OpenPair() {
  if (left_file.empty() || right_file.empty()) return;
  left_file = AbsolutePath(left_file);
  right_file = AbsolutePath(right_file);
  const std::string left = left_file, right = right_file;
  if (!ReportMissing({left, right})) return;
  CommonStart(false, left, right);  // the music of a list plays on
  mode_ = NavigationMode::kPair;
  EndListMode();
  open_folder_ = left_folder_ = FolderOf(left);
  right_folder_ = FolderOf(right);
  const int kind = ScanKindFor(filter);
  SetPictures(ScanFolder(left, kind));
  FolderScan right_scan = ScanFolder(right, kind);
  right_pictures_ = std::move(right_scan.names);
  right_index_ = right_scan.index;
  // In one folder the pairs are consecutive files; the index rests on the second file shown. The
  // last file has no follower.
  const int next = index() + 1;
  if (next < int(pictures_.size()) && EqualNoCase(open_folder_ + pictures_[size_t(next)], right))
    hub_.sequence().index = next;

  LoadPair(left, right, [this, left, right](Loaded loaded) {
    if (loaded == Loaded::kUnshown) TellUnshown();
    if (!Showing(loaded)) return;
    if (loaded == Loaded::kPicture) ShowNextNow();
    hub_.SetTitle(CommandHub::PairTitle(left, right, index(), int(pictures_.size()),
                                        loaded != Loaded::kMixed));
    view_.picture_shown = 1;
    UpdateRecent(left, right);
    hub_.ShowOnStereoOutput();
    if (loaded == Loaded::kPicture) PrefetchNext();
  });
}

}  // namespace tavora
