/*
 * Opens single stereo files, left and right pairs and slide show lists for the main window, and
 * steps through them. Navigator works on shared ViewState, PictureState and ImageSlots, reaches
 * the window through CommandHub and Shell, and reaches players and dialogs through
 * NavigationServices, each checked before use. An open clears what is shown, scans the file's
 * folder into pictures_ and sets the hub's sequence. It then loads into slots_.next, shows it,
 * sets the title, records the recent files and starts preparing the next forward step. Step plans
 * the next names with PlanStep and, going forward, takes a prepared picture when there is one;
 * list mode reads entries from the list file instead of the folder.
 */
#include "app/navigation.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <system_error>
#include <utility>

#include "image/picture_type.h"
#include "platform/string_table.h"
#include "slideshow/list_names.h"
#include "slideshow/list_text.h"

namespace tavora {
namespace {

bool FileExists(const std::string& name) {
  struct stat st;
  // Only an existing regular file counts; an empty name, a folder or a failed stat count as
  // missing.
  return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Names from the command line or a drop may be relative; the folder scans and the stored recent
// files need them whole.
std::string Absolute(const std::string& name) {
  // A name already starting at the root is kept as given.
  if (name.empty() || name.front() == '/') return name;
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(name, error);
  // On error the name stays as given; otherwise lexically_normal drops . and .. parts: working
  // folder /home/u and name ../a.jpg give /home/a.jpg.
  return error ? name : whole.lexically_normal().string();
}

int Wrap(int index, int count) {
  if (count <= 0) return 0;
  index %= count;
  // Brings any index into 0 to count - 1, wrapping both ways: with count 5, 5 gives 0 and -1 gives
  // 4; an empty list gives 0.
  return index < 0 ? index + count : index;
}

// Calls fn(name) for each regular, non-empty file of the folder whose name fits a list slot and
// matches the kind, until fn returns false.
template <typename Fn>
bool ForEachListedFile(const std::string& folder, int kind, Fn fn) {
  // An empty folder name means the working folder.
  const std::string dir = folder.empty() ? std::string(".") : folder;
  DIR* d = ::opendir(dir.c_str());
  // A folder that cannot be opened gives false, which CountFolder turns into 0; ScanFolder then
  // simply finds no names.
  if (!d) return false;
  const int dir_fd = ::dirfd(d);
  while (const dirent* entry = ::readdir(d)) {
    const std::string_view name(entry->d_name);
    // A name that is too long, or one whose type does not match the kind, is skipped before any
    // stat.
    if (name.size() > kMaxListedName || PictureTypeMatches(name, kind) != 1) continue;
    struct stat st;
    // fstatat follows links relative to the open folder, so a link to a regular file is listed; a
    // failed stat skips the entry.
    if (::fstatat(dir_fd, entry->d_name, &st, 0) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_size == 0) continue;
    // fn returning false ends the scan; the folder is closed either way.
    if (!fn(name)) break;
  }
  ::closedir(d);
  return true;
}

}  // namespace

// ---- Names and folders ----

int CompareNoCase(std::string_view a, std::string_view b) {
  return CompareNamesNoCase(a, b);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return CompareNoCase(a, b) == 0;
}

// The path rules are those of slide show lists, which name files the same way.
std::string FolderOf(std::string_view path) {
  return ListFolderOf(path);
}

std::string FileNameOf(std::string_view path) {
  return ListFileNameOf(path);
}

std::string ExtensionOf(std::string_view name) {
  const std::string file = FileNameOf(name);
  const size_t dot = file.rfind('.');
  return dot == std::string::npos ? file : file.substr(dot + 1);
}

bool IsAbsolutePath(std::string_view name) {
  return IsListAbsolutePath(name);
}

std::optional<std::string> PairedName(std::string_view name) {
  return ListPairedName(name);
}

// ---- Folder scans ----

FolderScan ScanFolder(std::string_view path, int kind) {
  FolderScan scan;
  const std::string folder = FolderOf(path);
  ForEachListedFile(folder, kind, [&](std::string_view name) {
    scan.names.emplace_back(name);
    // The lambda returns false once the list reaches kMaxListedFiles names, which ends the scan.
    return int(scan.names.size()) < kMaxListedFiles;
  });
  // Names that differ only in letter case can both exist here; bytes decide between them so the
  // order is always the same.
  std::sort(scan.names.begin(), scan.names.end(), [](const std::string& a, const std::string& b) {
    const int c = CompareNoCase(a, b);
    // Case-insensitive order, with bytes breaking ties: A.jpg and a.jpg are equal without case, so
    // A.jpg comes first because 'A' sorts before 'a'.
    return c != 0 ? c < 0 : a < b;
  });
  const std::string wanted = FileNameOf(path);
  // An exact match wins; only without one does a name differing in case count, and without either
  // the index is 0.
  auto it = std::find(scan.names.begin(), scan.names.end(), wanted);
  if (it == scan.names.end())
    it = std::find_if(scan.names.begin(), scan.names.end(),
                      [&](const std::string& name) { return EqualNoCase(name, wanted); });
  scan.index = it == scan.names.end() ? 0 : int(it - scan.names.begin());
  return scan;
}

int CountFolder(std::string_view path, int kind) {
  int count = 0;
  // A folder that cannot be read counts as empty; counting stops at kMaxListedFiles.
  if (!ForEachListedFile(FolderOf(path), kind,
                         [&](std::string_view) { return ++count < kMaxListedFiles; }))
    return 0;
  return count;
}

// Filters other than images and videos scan for every known kind.
int ScanKindFor(OpenFilter filter) {
  switch (filter) {
    case OpenFilter::kImages:
      return kStillPictures;
    case OpenFilter::kVideos:
      return kMovies;
    default:
      return kAllKnown;
  }
}

// ---- The navigator ----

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
      services_(std::move(services)) {}

void Navigator::ConnectTo(CommandHub& hub) {
  // The hub calls these handlers by command id; recent slot k answers to id 2151 + k.
  hub.Connect(4002, [this] { AskStereoFile(); });
  hub.Connect(4003, [this] { OpenStereoFile(); });
  hub.Connect(4004, [this] { AskLeftFile(); });
  hub.Connect(4005, [this] { OpenPair(); });
  hub.Connect(4012, [this] { AskList(); });
  hub.Connect(4013, [this] { OpenList(); });
  hub.Connect(4007, [this] { Step(true); });
  hub.Connect(4008, [this] { Step(false); });
  hub.Connect(4029, [this] { Reload(); });
  hub.Connect(4046, [this] { ToggleFolderWatch(); });
  for (int k = 0; k < RecentFiles::kPairs; ++k) hub.Connect(2151 + k, [this, k] { OpenRecent(k); });
  // The folder watch timer lands in WatchTick while ToggleFolderWatch keeps it running.
  hub.ConnectTimer(kTimerEyeFi, [this] { WatchTick(); });
}

ScreenSize Navigator::Screen() const {
  // Without the service, a default ScreenSize is used.
  return services_.screen ? services_.screen() : ScreenSize{};
}

PrepareContext Navigator::Context() {
  // Made on each call, so preparation sees the current screen size.
  return PrepareContext{view_, picture_, Screen(), &shell_};
}

void Navigator::set_prefetch(bool on) {
  prefetch_on_ = on;
  // Switching off drops any job in flight; switching on starts nothing until the next open, step
  // or reload.
  if (!on) prefetcher_.Cancel();
}

void Navigator::SetPictures(FolderScan scan) {
  pictures_ = std::move(scan.names);
  // The hub's sequence takes the name count and the scan's index, which later steps move.
  hub_.sequence() = SequencePosition{int(pictures_.size()), scan.index};
}

// What every open does first: the show stops, whatever is shown goes.
void Navigator::CommonStart(bool close_music) {
  hub_.StopSlideShow();
  hub_.EndTransition();
  prefetcher_.Cancel();
  // Music closes only when the caller asks and a list opened it; OpenPair passes false.
  if (close_music && music_open_) {
    if (services_.close_music) services_.close_music();
    music_open_ = false;
  }
  ClearForLoad(true);
  // Ends with a call to move_to_full_screen when the view is full screen.
  if (view_.full_screen && services_.move_to_full_screen) services_.move_to_full_screen();
}

void Navigator::ClearForLoad(bool every_slot) {
  if (view_.movie_shown && services_.close_movie) services_.close_movie();
  // An open empties every slot, including the one on screen; a step or reload keeps
  // slots_.current, so the old picture stays until the new one replaces it.
  if (every_slot) {
    slots_ = ImageSlots{};
  } else {
    slots_.next = ImagePair{};
    slots_.working[0] = ImagePair{};
    slots_.working[1] = ImagePair{};
  }
  view_.movie_shown = 0;
  // geometry_changed is set so the next display takes the view's geometry afresh.
  view_.geometry_changed = 1;
  picture_.comment.clear();
}

void Navigator::ShowNextNow() {
  hub_.ShowNextPictures(/*forward=*/false);  // never through a transition
}

bool Navigator::StartMovie(const std::string& left, const std::string& right) {
  // The still pair on screen is dropped before the movie starts.
  slots_.current = ImagePair{};
  if (view_.full_screen && services_.move_to_full_screen) services_.move_to_full_screen();
  if (!services_.open_movie) {
    shell_.MessageBox("Movies cannot be played by this build of Tavora yet.", left,
                      MessageIcon::kWarning);
    return false;
  }
  // A failed open returns false with no message here; movie_shown is set only on success.
  if (!services_.open_movie(left, right)) return false;
  view_.movie_shown = 1;
  return true;
}

Navigator::Loaded Navigator::LoadSingle(const std::string& file) {
  // A file matching both the multi-picture and movie types is taken as a still; it plays as a
  // movie only when it is not multi-picture.
  if (PictureTypeMatches(file, kMultiPicture) != 1 && PictureTypeMatches(file, kMovies) == 1)
    return StartMovie(file, {}) ? Loaded::kMovie : Loaded::kNothing;
  PrepareContext ctx = Context();
  // Preparation writes slots_.next; the caller decides how it is shown.
  return PrepareStillPictures(ctx, file, {}, slots_.next) ? Loaded::kPicture : Loaded::kNothing;
}

Navigator::Loaded Navigator::LoadPair(const std::string& left, const std::string& right) {
  const bool stills = PictureTypeMatches(left, kStillPictures) == 1 &&
                      PictureTypeMatches(right, kStillPictures) == 1;
  const bool movies =
      PictureTypeMatches(left, kMovies) == 1 && PictureTypeMatches(right, kMovies) == 1;
  if (stills) {
    PrepareContext ctx = Context();
    return PrepareStillPictures(ctx, left, right, slots_.next) ? Loaded::kPicture
                                                               : Loaded::kNothing;
  }
  if (movies) return StartMovie(left, right) ? Loaded::kMovie : Loaded::kNothing;
  // Any other mix, such as a still beside a movie, loads nothing yet counts as kMixed, so callers
  // still take the names and pass false to PairTitle.
  slots_.current = ImagePair{};
  return Loaded::kMixed;
}

void Navigator::AskStereoFile() {
  if (!services_.ask_file) return;
  const std::optional<ChosenFile> chosen =
      services_.ask_file(OpenDialogKind::kStereoFile, StringText(50), open_folder_);
  if (!chosen) return;
  // The dialog's filter is kept for the folder scan here and for later pairs.
  filter = chosen->filter;
  current_file = chosen->path;
  OpenStereoFile();
}

void Navigator::OpenStereoFile() {
  if (current_file.empty()) return;
  // Made absolute and written back, so the folder scan and the recent list see the whole name.
  current_file = Absolute(current_file);
  const std::string file = current_file;
  // A missing file stops the open before anything shown is cleared.
  if (!ReportMissing({file})) return;
  CommonStart(true);
  open_folder_ = FolderOf(file);
  mode_ = NavigationMode::kSingle;
  EndListMode();
  const Loaded loaded = LoadSingle(file);
  // A failed load returns after CommonStart has cleared the screen and set the single mode; the
  // folder list and names keep their earlier values.
  if (loaded == Loaded::kNothing) return;
  // A movie is shown by its player; only a still needs the prepared slot brought on screen.
  if (loaded == Loaded::kPicture) ShowNextNow();
  left_file = file;
  right_file.clear();
  const bool mpo = PictureTypeMatches(file, kMultiPicture) == 1;
  // A multi-picture file scans its folder with kMultiPictureOrAvi; any other file scans with the
  // kind the dialog's filter chose.
  SetPictures(ScanFolder(file, mpo ? kMultiPictureOrAvi : ScanKindFor(filter)));
  hub_.SetTitle(CommandHub::SingleTitle(file, index(), int(pictures_.size())));
  view_.picture_shown = 1;
  UpdateRecent(file, {});
  // Preparing the next step starts only after a still, once SetPictures has placed the index.
  if (loaded == Loaded::kPicture) PrefetchNext();
}

// A file that is gone (a recent entry, a name on the command line) would show as a black
// picture; say so instead and keep what is shown.
bool Navigator::ReportMissing(std::initializer_list<std::string> files) {
  for (const std::string& file : files) {
    // Files are checked in order; the first missing one is reported and the rest are not looked
    // at.
    if (FileExists(file)) continue;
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
  if (!services_.ask_file) return;
  const std::optional<ChosenFile> chosen =
      services_.ask_file(OpenDialogKind::kLeftFile, StringText(51), open_folder_);
  if (!chosen) return;
  filter = chosen->filter;
  // Cleared here; set again only when the right file comes from the remembered right folder.
  right_from_folder_ = false;
  left_file = Absolute(chosen->path);
  left_folder_ = FolderOf(left_file);

  // The paired name beside the left file is tried first, but only if it exists and the user
  // agrees.
  if (const std::optional<std::string> partner = PairedName(left_file);
      partner && FileExists(*partner) && ConfirmPair(*partner)) {
    right_file = *partner;
    OpenPair();
    return;
  }
  // A right folder remembered from an earlier pair: the same name there, or its partner.
  if (left_folder_ != right_folder_ && !right_folder_.empty()) {
    // Tries the left file's name in the remembered right folder, then that name's pair, each only
    // if it exists and the user agrees.
    const std::string same = right_folder_ + FileNameOf(left_file);
    std::vector<std::string> candidates{same};
    if (std::optional<std::string> partner = PairedName(same)) candidates.push_back(*partner);
    for (const std::string& candidate : candidates) {
      if (FileExists(candidate) && ConfirmPair(candidate)) {
        right_file = candidate;
        OpenPair();
        right_from_folder_ = true;
        return;
      }
    }
  }
  // Otherwise the title prompts for the right file and a dialog opens in the left file's folder;
  // cancelling returns with that title still shown.
  hub_.SetTitle(CommandHub::AskRightTitle(left_file));
  const std::optional<ChosenFile> right =
      services_.ask_file(OpenDialogKind::kRightFile, StringText(52), left_folder_);
  if (!right) return;
  right_file = right->path;
  OpenPair();
}

void Navigator::OpenPair() {
  // Both names are needed; either one empty does nothing.
  if (left_file.empty() || right_file.empty()) return;
  left_file = Absolute(left_file);
  right_file = Absolute(right_file);
  const std::string left = left_file, right = right_file;
  if (!ReportMissing({left, right})) return;
  CommonStart(false);  // the music of a list plays on
  mode_ = NavigationMode::kPair;
  EndListMode();
  // Both folders are remembered for AskLeftFile and PlanStep; the left one also becomes the open
  // folder.
  open_folder_ = left_folder_ = FolderOf(left);
  right_folder_ = FolderOf(right);
  const int kind = ScanKindFor(filter);
  SetPictures(ScanFolder(left, kind));
  // The right folder is scanned with the same kind; when the folders differ, its index moves in
  // step with the left one.
  FolderScan right_scan = ScanFolder(right, kind);
  right_pictures_ = std::move(right_scan.names);
  right_index_ = right_scan.index;
  // In one folder the pairs are consecutive files; the index rests on the second file shown. The
  // last file has no follower.
  const int next = index() + 1;
  // With a.jpg, b.jpg, c.jpg in one folder, left a.jpg and right b.jpg put the index on 1, at
  // b.jpg; pairing a.jpg with c.jpg leaves it on a.jpg.
  if (next < int(pictures_.size()) && EqualNoCase(open_folder_ + pictures_[size_t(next)], right))
    hub_.sequence().index = next;

  const Loaded loaded = LoadPair(left, right);
  if (loaded == Loaded::kNothing) return;
  if (loaded == Loaded::kPicture) ShowNextNow();
  hub_.SetTitle(
      CommandHub::PairTitle(left, right, index(), int(pictures_.size()), loaded != Loaded::kMixed));
  view_.picture_shown = 1;
  UpdateRecent(left, right);
  if (loaded == Loaded::kPicture) PrefetchNext();
}

Navigator::StepPlan Navigator::PlanStep(bool forward) const {
  StepPlan plan;
  const int count = int(pictures_.size());
  const int right_count = int(right_pictures_.size());
  int index = hub_.sequence().index;
  if (forward) {
    // A forward step past the last file with repeat at 0 plans an exit instead of wrapping.
    if (index + 1 >= count && repeat == 0) {
      plan.exit = true;
      return plan;
    }
    index = Wrap(index + 1, count);
    // The right folder's index moves with the left one, wrapping over its own count.
    plan.right_index = Wrap(right_index_ + 1, right_count);
  } else {
    index = Wrap(index - 1, count);
    plan.right_index = Wrap(right_index_ - 1, right_count);
  }

  if (mode_ == NavigationMode::kSingle) {
    plan.left = open_folder_ + pictures_[size_t(index)];
  } else if (left_folder_ != right_folder_ && !right_folder_.empty()) {
    if (right_count > 0) {
      plan.left = open_folder_ + pictures_[size_t(index)];
      plan.right = right_folder_ + right_pictures_[size_t(plan.right_index)];
      plan.right_from_folder = true;
    }
  } else if (forward) {
    plan.left = open_folder_ + pictures_[size_t(index)];
    index = Wrap(index + 1, count);
    // A forward step in one folder takes two files: from index 1 of a.jpg, b.jpg, c.jpg, d.jpg,
    // the index moves to 2 for the left, c.jpg, then to 3 for the right, d.jpg.
    plan.right = open_folder_ + pictures_[size_t(index)];
  } else {
    // Back one more, so the earlier file of the pair is on the left and the index again rests
    // on the second file.
    index = Wrap(index - 1, count);
    // From index 3 of the same four files, the index goes to 2 and then 1: right b.jpg at 1, left
    // a.jpg at 0.
    plan.right = open_folder_ + pictures_[size_t(index)];
    plan.left = open_folder_ + pictures_[size_t(Wrap(index - 1, count))];
  }
  // Where the sequence rests after the step; Step stores it, PrefetchNext only reads it.
  plan.index = index;
  return plan;
}

namespace {

// Only still pictures are prepared ahead: a movie goes to the player, and a still beside a
// movie shows nothing.
bool PrefetchableNames(const std::string& left, const std::string& right) {
  // A single name may be a still or a multi-picture file; a pair must be two stills.
  if (right.empty())
    return PictureTypeMatches(left, kStillPictures) == 1 ||
           PictureTypeMatches(left, kMultiPicture) == 1;
  return PictureTypeMatches(left, kStillPictures) == 1 &&
         PictureTypeMatches(right, kStillPictures) == 1;
}

}  // namespace

void Navigator::PrefetchNext() {
  // Nothing is prepared in list mode, before anything is open, or with an empty folder list.
  if (!prefetch_on_ || list_mode_ || mode_ == NavigationMode::kNone || pictures_.empty()) return;
  const StepPlan plan = PlanStep(true);
  // At the end of a show without repeat, with no right folder file, or for movies there is nothing
  // to prepare, and any older job is cancelled.
  if (plan.exit || plan.left.empty() || !PrefetchableNames(plan.left, plan.right)) {
    prefetcher_.Cancel();
    return;
  }
  // Prepares the names the next forward step will ask for; the planned index is not stored.
  prefetcher_.Start(plan.left, plan.right, view_, picture_, Screen());
}

bool Navigator::TakePrefetched(const std::string& left, const std::string& right) {
  if (!prefetch_on_ || !PrefetchableNames(left, right)) return false;
  // Take is given the names with the current view, picture state and screen, and fills
  // slots_.next; false makes Step load in the usual way.
  return prefetcher_.Take(left, right, view_, picture_, Screen(), slots_.next);
}

void Navigator::Step(bool forward) {
  const int count = int(pictures_.size());
  // There is nothing to step through in list mode with no entries, or outside it with nothing open
  // or an empty folder list.
  if (list_mode_ ? list_count_ == 0 : (mode_ == NavigationMode::kNone || count == 0)) return;
  hub_.AbandonTransition();
  // The slot on screen stays until the new pictures replace it.
  ClearForLoad(false);

  if (list_mode_) {
    int& at = hub_.sequence().index;
    // At the last entry with repeat at 0, a forward step posts exit instead of wrapping.
    if (forward && at + 1 >= list_count_ && repeat == 0) {
      shell_.PostCommand(kCmdExit);
      return;
    }
    at = Wrap(forward ? at + 1 : at - 1, list_count_);
    ShowListEntry(false, forward);
    return;
  }
  const StepPlan plan = PlanStep(forward);
  if (plan.exit) {
    shell_.PostCommand(kCmdExit);
    return;
  }
  // Only a forward step was prepared for; going back, the job is of no use.
  if (!forward) prefetcher_.Cancel();
  // Both indices are stored before the load; a failed load leaves them moved while the names and
  // title stay as they were.
  hub_.sequence().index = plan.index;
  right_index_ = plan.right_index;
  const int index = plan.index;

  Loaded loaded = Loaded::kNothing;
  std::string title;
  if (mode_ == NavigationMode::kSingle) {
    const std::string& file = plan.left;
    // Only a forward step can use the prepared job.
    loaded = forward && TakePrefetched(file, {}) ? Loaded::kPicture : LoadSingle(file);
    if (loaded == Loaded::kNothing) return;
    current_file = left_file = file;
    right_file.clear();
    title = CommandHub::SingleTitle(file, index, count);
  } else {
    const std::string& left = plan.left;
    const std::string& right = plan.right;
    if (left.empty()) return;
    if (plan.right_from_folder) {
      // A right file from the other folder that no longer exists ends the step with no message.
      if (!FileExists(right)) return;
      right_from_folder_ = true;
    }
    loaded = forward && TakePrefetched(left, right) ? Loaded::kPicture : LoadPair(left, right);
    if (loaded == Loaded::kNothing) return;
    left_file = left;
    right_file = right;
    title = CommandHub::PairTitle(left, right, index, count, loaded != Loaded::kMixed);
  }
  hub_.SetTitle(std::move(title));
  if (loaded == Loaded::kPicture) {
    // Shown through a transition in the step's direction, unlike an open or a reload.
    hub_.ShowNextPictures(forward);
    PrefetchNext();
  }
}

// The shown names again. Taking them from the list position instead could show another file:
// a pair in one folder that is not consecutive, or a file the chosen filter left out of the list.
void Navigator::Reload() {
  if (list_mode_) {
    if (list_count_ == 0) return;
    hub_.EndTransition();
    ClearForLoad(false);
    // Opening is passed as true, so the entry is shown with no transition.
    ShowListEntry(true, false);
    return;
  }
  // Nothing is open, so there is nothing to reload.
  if (mode_ == NavigationMode::kNone || left_file.empty()) return;
  hub_.EndTransition();
  prefetcher_.Cancel();
  ClearForLoad(false);
  const int count = int(pictures_.size());
  Loaded loaded;
  std::string title;
  // An empty right name means the last thing shown was a single file.
  if (right_file.empty()) {
    loaded = LoadSingle(left_file);
    title = CommandHub::SingleTitle(left_file, index(), count);
  } else {
    loaded = LoadPair(left_file, right_file);
    title = CommandHub::PairTitle(left_file, right_file, index(), count, loaded != Loaded::kMixed);
  }
  if (loaded == Loaded::kNothing) return;
  hub_.SetTitle(std::move(title));
  if (loaded == Loaded::kPicture) {
    ShowNextNow();
    // A reload follows changed settings, which a job started earlier no longer matches.
    PrefetchNext();
  }
}

// ---- Slide show lists ----

void Navigator::EndListMode() {
  // Repeat 0 belongs to the list that asked for it; a folder opened afterwards wraps again.
  if (list_mode_) repeat = 1;
  list_mode_ = false;
}

void Navigator::AskList() {
  if (!services_.ask_file) return;
  const std::optional<ChosenFile> chosen =
      services_.ask_file(OpenDialogKind::kList, StringText(53), open_folder_);
  if (!chosen) return;
  current_file = chosen->path;
  OpenList();
}

void Navigator::OpenList() {
  if (current_file.empty()) return;
  current_file = Absolute(current_file);
  CommonStart(true);
  ListSettings list;
  // A header that cannot be read stops the open after the screen has already been cleared.
  if (!ReadListHeader(&shell_, current_file, list)) return;
  // The list's settings may change the view, repeat and whether music pauses for movies.
  ApplyListSettings(list, view_, repeat, movie_bgm_stop_);
  view_.geometry_changed = 1;
  open_folder_ = FolderOf(current_file);
  // A list without entries keeps its settings but shows nothing and does not enter list mode.
  if (list.entry_count < 1) return;
  // music_open_ records whether the service opened the music, so CommonStart and MusicForMovie act
  // only then.
  if (!list.music.empty() && services_.open_music) music_open_ = services_.open_music(list.music);
  list_mode_ = true;
  list_count_ = list.entry_count;
  hub_.sequence() = SequencePosition{list_count_, 0};
  // Reset so that a failed read of the first entry does not bring back an entry of an earlier
  // list.
  entry_ = ListEntry{};
  if (view_.full_screen && services_.move_to_full_screen) services_.move_to_full_screen();
  ShowListEntry(true, false);
  if (view_.slide_show_on) {
    hub_.StartSlideShowTimer();
    hub_.SetTitle(hub_.current_title());  // with the show's suffix
  }
}

void Navigator::MusicForMovie(bool movie) {
  // Acts only when movie_bgm_stop_ is 1 and music is open: pauses it for a movie, resumes it for
  // anything else.
  if (movie_bgm_stop_ != 1 || !music_open_) return;
  if (movie && services_.pause_music) services_.pause_music();
  if (!movie && services_.resume_music) services_.resume_music();
}

void Navigator::ShowListEntry(bool opening, bool forward) {
  const int index = hub_.sequence().index;
  ReadListEntry(&shell_, current_file, index, entry_);  // on failure the last entry stays
  const ListEntry entry = entry_;
  ApplyEntryView(entry, view_);
  // An entry's own positive interval replaces the show interval and restarts the timer, but only
  // while the show runs.
  if (entry.interval > 0 && view_.slide_show_on) {
    view_.slide_show_interval = entry.interval;
    hub_.StartSlideShowTimer();
  }
  picture_.comment.clear();
  // Any earlier comment is cleared before the entry's own is set.
  picture_.SetComment(entry.comment);

  Loaded loaded = Loaded::kNothing;
  std::string title;
  // Kinds of 30 and above go to the 360-degree viewer with 30 taken off: kind 32 passes 2.
  if (entry.kind >= 30) {
    slots_.current = ImagePair{};
    const bool movie = PictureTypeMatches(entry.left, kMovies) == 1;
    MusicForMovie(movie);
    if (services_.show_360) {
      services_.show_360(entry.left, entry.kind - 30, entry.swap);
    } else {
      shell_.MessageBox("The 360-degree viewer is not part of this build of Tavora yet.",
                        entry.left, MessageIcon::kWarning);
    }
    left_file = entry.left;
    right_file.clear();
    title = CommandHub::SingleTitle(entry.left, index, list_count_);
  } else if (entry.kind == 11) {
    const bool movies = PictureTypeMatches(entry.left, kMovies) == 1 &&
                        PictureTypeMatches(entry.right, kMovies) == 1;
    MusicForMovie(movies);
    loaded = LoadPair(entry.left, entry.right);
    if (loaded == Loaded::kNothing) return;
    left_file = entry.left;
    right_file = entry.right;
    title = CommandHub::PairTitle(entry.left, entry.right, index, list_count_,
                                  loaded != Loaded::kMixed);
  } else {
    MusicForMovie(PictureTypeMatches(entry.left, kMovies) == 1);
    loaded = LoadSingle(entry.left);
    if (loaded == Loaded::kNothing) return;
    left_file = entry.left;
    right_file.clear();
    title = CommandHub::SingleTitle(entry.left, index, list_count_);
  }
  hub_.SetTitle(std::move(title));
  view_.picture_shown = 1;
  // Movies, 360-degree entries and mixed pairs are shown by other means; only a prepared still
  // comes on screen here, with no transition when opening.
  if (loaded != Loaded::kPicture) return;
  if (opening) {
    ShowNextNow();
  } else {
    hub_.ShowNextPictures(forward);
  }
}

void Navigator::OpenRecent(int k) {
  if (k < 0 || k >= RecentFiles::kPairs) return;
  const RecentPair pair = recent_.pairs[size_t(k)];
  if (pair.left.empty()) return;
  hub_.StopSlideShow();
  // Tells UpdateRecent to leave the list alone for this open; it is cleared there, or below if the
  // open ended early.
  from_recent_ = true;
  // Only the last two decimal digits of the stored kind are kept: 105 gives 5.
  recent_kind_ = pair.kind % 100;
  if (pair.right.empty()) {
    current_file = pair.left;
    OpenStereoFile();
  } else {
    left_file = pair.left;
    right_file = pair.right;
    OpenPair();
  }
  from_recent_ = false;  // also when the open ended early
}

void Navigator::UpdateRecent(const std::string& left, const std::string& right) {
  if (from_recent_) {
    from_recent_ = false;
    return;
  }
  // Opening the first entry's left file again changes nothing, whatever the right file.
  if (left == recent_.pairs[0].left) return;
  for (RecentPair& pair : recent_.pairs) {
    // A pair already listed keeps its place and only takes the current kind.
    if (pair.left == left && pair.right == right) {
      pair.kind = recent_kind_;
      WriteRecentKinds(store_, recent_);
      return;
    }
  }
  // Otherwise every entry moves down one, the last falls off, and the new pair goes first: slots
  // holding A, B, C, D become E, A, B, C.
  std::move_backward(recent_.pairs.begin(), recent_.pairs.end() - 1, recent_.pairs.end());
  recent_.pairs[0] = RecentPair{left, right, recent_kind_};
  WriteRecentFiles(store_, recent_);
}

// ---- Folder watch ----

void Navigator::ToggleFolderWatch() {
  // Each command flips the watch on or off.
  view_.eyefi_mode = view_.eyefi_mode ? 0 : 1;
  hub_.SetTitle(hub_.current_title());
  if (view_.eyefi_mode) {
    shell_.SetWindowTitle("Eye Fi Mode");
    // While on, the folder is checked every 300 ms.
    shell_.StartTimer(kTimerEyeFi, 300);
  } else {
    shell_.KillTimer(kTimerEyeFi);
  }
}

// A camera writing into the folder: a change in the number of its multi-picture files brings
// the first new one on screen.
void Navigator::WatchTick() {
  if (!view_.eyefi_mode || open_folder_.empty()) return;
  const int found = CountFolder(open_folder_, kMultiPicture);
  // The list may also hold movies (scanned after a multi-picture file); only its multi-picture
  // files compare with what the camera writes.
  const int listed =
      int(std::count_if(pictures_.begin(), pictures_.end(), [](const std::string& n) {
        return PictureTypeMatches(n, kMultiPicture) == 1;
      }));
  // Any difference, more files or fewer, rescans; the first name in sorted order that was not
  // listed before is taken as the new one.
  if (found != listed) {
    const std::vector<std::string> old = pictures_;
    FolderScan scan = ScanFolder(open_folder_, kMultiPicture);
    int fresh = -1;
    for (size_t i = 0; i < scan.names.size() && fresh < 0; ++i)
      if (std::find(old.begin(), old.end(), scan.names[i]) == old.end()) fresh = int(i);
    if (fresh >= 0)
      scan.index = fresh;
    else
      scan.index = std::min(index(), std::max(int(scan.names.size()) - 1, 0));
    SetPictures(std::move(scan));
    if (fresh >= 0) {
      current_file = open_folder_ + pictures_[size_t(fresh)];
      // The new file opens through a posted command after the scan is stored; OpenStereoFile then
      // scans its folder again.
      shell_.PostCommand(kCmdOpenStereoFile);
    }
  }
  const std::string shown =
      pictures_.empty() ? std::string() : open_folder_ + pictures_[size_t(index())];
  shell_.SetWindowTitle(
      StringFormat<2569>(shown, index() + 1, int(pictures_.size()), "(Eye-Fi Mode)"));
}

}  // namespace tavora
