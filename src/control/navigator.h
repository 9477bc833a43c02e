// Which file or files make up the picture shown now, and which come next or before: the sorted
// folder of an opened stereo file (single mode), the sorted left and right folders of an opened
// pair (pair mode). Loading goes through the picture loader, drawing through the command hub;
// the toolkit's dialogs, the movie player and the window's full-screen move come in through
// NavigationServices so that all of it runs headless in the tests.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/command_hub.h"
#include "control/folder_scan.h"
#include "control/movie_player.h"
#include "control/prefetch.h"
#include "control/settings_values.h"
#include "control/viewer360.h"
#include "image/picture_loader.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "slideshow/slide_list.h"
#include "state/view_state.h"

namespace tavora {

struct ChosenFile {
  std::string path;
  OpenFilter filter = OpenFilter::kStereo;
};
enum class OpenDialogKind { kStereoFile, kLeftFile, kRightFile, kList };

// What the navigator asks of the window and of the parts of the program around it. Every member
// may be empty; the navigator then does without.
struct NavigationServices {
  // The file-open dialog with the title and start folder; nothing when cancelled.
  std::function<std::optional<ChosenFile>(OpenDialogKind kind, std::string_view title,
                                          std::string_view start_folder)>
      ask_file;
  // Plays movies; none: a player that cannot play any and says so.
  MoviePlayer* movie_player = nullptr;
  // Moves the window onto the full-screen rectangle (called only while full screen is on).
  std::function<void()> move_to_full_screen;
  // A slide show list's background music: started when the list opens (false when it cannot be
  // played), paused for movie entries and resumed for stills when the list asks for it, ended
  // when another file or list opens.
  std::function<bool(const std::string& file)> open_music;
  std::function<void()> pause_music;
  std::function<void()> resume_music;
  std::function<void()> close_music;
  // Shows list entries for the 360 viewer; none: a viewer that cannot show them and says so.
  Viewer360* viewer_360 = nullptr;
  // The primary screen's size: the box pictures are prepared for.
  std::function<ScreenSize()> screen;
  // Runs a task on the window's thread after what runs there now; callable from any thread.
  // Given, still pictures are decoded and prepared off the window's thread and shown when ready;
  // empty (tests, batch work), they are prepared where they are asked for.
  std::function<void(std::function<void()>)> post_to_window;
};

enum class NavigationMode : int { kNone = 0, kSingle = 1, kPair = 2 };

class Navigator {
 public:
  Navigator(ViewState& view, PictureState& picture, ImageSlots& slots, CommandHub& hub,
            Shell& shell, SettingsStore& store, RecentFiles& recent, NavigationServices services);

  // Connects the commands this part does (opening, stepping, lists, recent files, the folder
  // watch, the movie and 360-viewer commands) and the folder-watch timer to the hub.
  void ConnectTo(CommandHub& hub);

  // kAskStereoFile: asks for one stereo file, then opens it.
  void AskStereoFile();
  // kOpenStereoFile: opens the current file name as one stereo file.
  void OpenStereoFile();
  // kAskLeftFile: asks for a left file and finds or asks for its right file, then opens the pair.
  void AskLeftFile();
  // kOpenPair: opens the left and right file names as a pair.
  void OpenPair();
  // kAskList: asks for a slide show list, then opens it.
  void AskList();
  // kOpenList: opens the current file name as a slide show list.
  void OpenList();
  // kNext (forward) and kPrevious.
  void Step(bool forward);
  // kReload: the shown picture again, no transition.
  void Reload();
  // kRecentFirst + k: recent pair k (0-4).
  void OpenRecent(int k);
  // kFolderWatch and the watch's tick (kTimerEyeFi).
  void ToggleFolderWatch();
  void WatchTick();

  // The names the next open uses (start-up, drops and the tests set them).
  std::string current_file, left_file, right_file;
  // 0 ends the program when "next" passes the last picture; slide show lists set it.
  int repeat = 1;
  // The filter of the last file-open dialog.
  OpenFilter filter = OpenFilter::kStereo;

  NavigationMode mode() const { return mode_; }
  bool list_mode() const { return list_mode_; }
  bool in_360() const { return in_360_; }
  const std::string& open_folder() const { return open_folder_; }
  const std::vector<std::string>& pictures() const { return pictures_; }
  int index() const { return hub_.sequence().index; }
  bool right_from_folder() const { return right_from_folder_; }
  // True while a still is being prepared in the background to be shown.
  bool loading() const { return pending_.has_value(); }
  // The folder last opened from (with its trailing '/'); the dialogs start there.
  void set_open_folder(std::string folder) { open_folder_ = std::move(folder); }

  // Starts preparing the still or pair an open is about to show (the files named on the command
  // line), so that decoding overlaps setting up the window; the open takes the job over when
  // nothing it depends on has changed meanwhile. Only when loading in the background.
  void PrepareAhead(const std::string& left, const std::string& right);

  // Whether the picture "next" shows is prepared in the background while the current one is
  // looked at (on unless turned off). What is shown is the same either way.
  void set_prefetch(bool on);
  Prefetcher& prefetcher() { return prefetcher_; }

 private:
  // What every open does first. A job already preparing the names about to be opened is kept.
  void CommonStart(bool close_music, const std::string& left = {}, const std::string& right = {});
  // The file-open dialog; nothing when cancelled or when there is no dialog to ask.
  std::optional<ChosenFile> AskFile(OpenDialogKind kind, std::string_view title,
                                    const std::string& start_folder);
  void Show360();
  void Open360();
  void Open360File(const std::string& file);
  void Show360InFolder(const std::string& file);
  void Show360File(const std::string& file, int mode, int swap, int index, int count);
  ScreenSize Screen() const;
  PrepareContext Context();
  void SetPictures(FolderScan scan);
  void UpdateRecent(const std::string& left, const std::string& right);
  // Prepares the file or pair into the next slots, or starts it as a movie, then calls `then`
  // with what came of it: at once, or on the window's turn once a still is prepared in the
  // background (unless a newer load or open has superseded it). kMixed: a still and a movie,
  // nothing shown; kUnshown: a still that gave no picture (the picture state says why).
  enum class Loaded { kNothing, kPicture, kMovie, kMixed, kUnshown };
  using Then = std::function<void(Loaded)>;
  // Whether what came of a load is on its way to the screen (a picture, a movie, or the error
  // title of a still beside a movie).
  static bool Showing(Loaded loaded) {
    return loaded != Loaded::kNothing && loaded != Loaded::kUnshown;
  }
  void LoadSingle(const std::string& file, Then then);
  void LoadPair(const std::string& left, const std::string& right, Then then);
  void LoadStills(const std::string& left, const std::string& right, Then then);
  Loaded LoadMovie(const std::string& left, const std::string& right);
  // The background load under way: (re)started from the state as it is now, and finished on the
  // window's turn.
  void StartPending();
  void FinishPending(int generation);
  bool loading_in_background() const { return bool(services_.post_to_window); }
  bool OpenMovie(const std::string& left, const std::string& right);
  // Closes the movie shown, if any; its last frame as a still pair (none without a frame).
  ImagePair CloseMovie();
  // Whatever a load replaces goes: a movie shown, the comment, and the next and working slots
  // (every slot when `every_slot`).
  void ClearForLoad(bool every_slot);
  // Moves the next slots into the current ones and draws them.
  void ShowNextNow();
  bool ConfirmPair(const std::string& right);
  // After a still gave no picture: a running slide show goes on to the next one (once around at
  // most); otherwise the user is told why.
  void PassUnshown(bool forward, int count);
  void TellUnshown();
  // False, with a message, when one of the files does not exist.
  bool ReportMissing(std::initializer_list<std::string> files);

  // Where a step would go from the current position. Step and the background preparation of
  // the next picture both go by it, so they cannot disagree.
  struct StepPlan {
    bool exit = false;  // "next" past the last picture without repeat ends the program
    int index = 0;
    int right_index = 0;
    std::string left, right;  // right empty in single mode; both empty when there is no pair
    bool right_from_folder = false;
  };
  StepPlan PlanStep(bool forward) const;
  // Starts preparing what the next forward step shows, when it is a still picture or pair.
  void PrefetchNext();
  void PrefetchNextNow();
  // The background result for these names into the next slots; false when it cannot be used.
  bool TakePrefetched(const std::string& left, const std::string& right);

  ViewState& view_;
  PictureState& picture_;
  ImageSlots& slots_;
  CommandHub& hub_;
  Shell& shell_;
  SettingsStore& store_;
  RecentFiles& recent_;
  NavigationServices services_;
  NullMoviePlayer null_movie_player_;
  NullViewer360 null_viewer_360_;
  MoviePlayer& movie_player_;
  Viewer360& viewer_360_;

  // Shows the list entry at the index: at once when the list opens, else through the hub as a
  // step does.
  void ShowListEntry(bool opening, bool forward);
  void MusicForMovie(bool movie);
  void EndListMode();

  NavigationMode mode_ = NavigationMode::kNone;
  bool list_mode_ = false;
  bool in_360_ = false;  // files opened and stepped to go to the 360 viewer
  int list_count_ = 0;
  int movie_bgm_stop_ = 0;
  bool music_open_ = false;
  ListEntry entry_;  // the last entry read: a line that cannot be read shows it again
  std::string open_folder_, left_folder_, right_folder_;
  std::vector<std::string> pictures_, right_pictures_;
  int right_index_ = 0;
  bool right_from_folder_ = false;
  bool from_recent_ = false;
  int recent_kind_ = 0;       // carried into the recent list with the next pair stored
  int unshown_in_a_row_ = 0;  // stills a slide show stepped past since the last one shown

  struct PendingLoad {
    std::string left, right;
    int generation = 0;
    Then then;
  };
  std::optional<PendingLoad> pending_;
  int generation_ = 0;
  // Tasks posted to the window hold a weak reference: after the navigator is gone they do nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  bool prefetch_on_ = true;
  Prefetcher prefetcher_;  // last: its worker stops before the rest goes
};

}  // namespace tavora
