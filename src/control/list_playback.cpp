// Slide show lists: opening one, its settings and music, and showing its entries.
#include <utility>

#include "control/navigator.h"
#include "image/picture_type.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "slideshow/slide_list.h"
#include "viewer360/viewer360_page.h"

namespace tavora {

void Navigator::EndListMode() {
  // Repeat 0 belongs to the list that asked for it; a folder opened afterwards wraps again.
  if (list_mode_) repeat = 1;
  list_mode_ = false;
}

void Navigator::AskList() {
  const std::optional<ChosenFile> chosen =
      AskFile(OpenDialogKind::kList, StringText(53), open_folder_);
  if (!chosen) return;
  current_file = chosen->path;
  OpenList();
}

void Navigator::OpenList() {
  if (current_file.empty()) return;
  in_360_ = false;  // until an entry of the list asks for the 360 viewer
  current_file = AbsolutePath(current_file);
  CommonStart(true);
  // Whatever was in play before ends here, so a list that cannot be read leaves nothing to step
  // through, as any failed open does.
  EndListMode();
  slots_.current = ImagePair{};
  mode_ = NavigationMode::kNone;
  pictures_.clear();
  right_pictures_.clear();
  hub_.sequence() = SequencePosition{};
  ListSettings list;
  if (!ReadListHeader(&shell_, current_file, list)) return;
  ApplyListSettings(list, view_, repeat, movie_bgm_stop_);
  view_.geometry_changed = 1;
  open_folder_ = FolderOf(current_file);
  if (list.entry_count < 1) return;
  if (!list.music.empty() && services_.open_music) music_open_ = services_.open_music(list.music);
  list_mode_ = true;
  list_count_ = list.entry_count;
  hub_.sequence() = SequencePosition{list_count_, 0};
  entry_ = ListEntry{};
  if (view_.full_screen && services_.move_to_full_screen) services_.move_to_full_screen();
  ShowListEntry(true, false);
  if (view_.slide_show_on) {
    hub_.StartSlideShowTimer();
    hub_.SetTitle(hub_.current_title());  // with the show's suffix
  }
}

void Navigator::MusicForMovie(bool movie) {
  if (movie_bgm_stop_ != 1 || !music_open_) return;
  if (movie && services_.pause_music) services_.pause_music();
  if (!movie && services_.resume_music) services_.resume_music();
}

void Navigator::ShowListEntry(bool opening, bool forward) {
  const int index = hub_.sequence().index;
  ReadListEntry(&shell_, current_file, index, entry_);  // on failure the last entry stays
  const ListEntry entry = entry_;
  ApplyEntryView(entry, view_);
  if (entry.interval > 0 && view_.slide_show_on) {
    view_.slide_show_interval = SlideShowIntervalIn(entry.interval);
    hub_.StartSlideShowTimer();
  }
  picture_.comment.clear();
  picture_.SetComment(entry.comment);

  if (entry.kind >= 30) {
    in_360_ = true;
    MusicForMovie(MediaKindOf(entry.left) == 'm');
    // The entry's own eye order when the list opens; stepping keeps the one last chosen.
    Show360File(entry.left, entry.kind - 30, opening ? entry.swap : store_.GetInt("n360swap", 0),
                index, list_count_);
    return;
  }
  viewer_360_.Close();  // the show has moved on from the 360 viewer
  const Then then = [this, entry, index, opening, forward](Loaded loaded) {
    // A list that opens on an entry it cannot show goes on forward.
    if (loaded == Loaded::kUnshown) PassUnshown(forward || opening, list_count_);
    if (!Showing(loaded)) return;
    left_file = entry.left;
    if (entry.kind == 11) {
      right_file = entry.right;
      hub_.SetTitle(CommandHub::PairTitle(entry.left, entry.right, index, list_count_,
                                          loaded != Loaded::kMixed));
    } else {
      right_file.clear();
      hub_.SetTitle(CommandHub::SingleTitle(entry.left, index, list_count_));
    }
    view_.picture_shown = 1;
    if (loaded != Loaded::kPicture) return;
    if (opening) {
      ShowNextNow();
    } else {
      hub_.ShowNextPictures(forward);
    }
  };
  if (entry.kind == 11) {
    const bool movies = PictureTypeMatches(entry.left, kMovies) == 1 &&
                        PictureTypeMatches(entry.right, kMovies) == 1;
    MusicForMovie(movies);
    LoadPair(entry.left, entry.right, then);
  } else {
    MusicForMovie(PictureTypeMatches(entry.left, kMovies) == 1);
    LoadSingle(entry.left, then);
  }
}

}  // namespace tavora
