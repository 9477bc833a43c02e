// The main window's command hub without the toolkit: every menu command, shortcut and timer tick
// ends in Dispatch(id) or OnTimer(id), which change the view state and ask the window (through
// the Shell) for titles, timers, queued commands and repaints. The window wraps it and paints
// through Paint.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/command_id.h"
#include "control/stereo_output.h"
#include "image/picture_loader.h"
#include "platform/shell.h"
#include "platform/surface.h"
#include "state/view_state.h"
#include "stereo/presentation.h"
#include "stereo/transition.h"

namespace tavora {

// The window's eight Image slots: what is drawn, what a load fills before it is moved into the
// current pair, and the four pictures a transition works on.
struct ImageSlots {
  ImagePair current;
  ImagePair next;
  ImagePair working[2];
};

// Where the shown picture is in its sequence; the navigation keeps it up to date.
struct SequencePosition {
  int count = 0;
  int index = 0;
};

// Timer ids of the main window.
enum HubTimer : int {
  kTimerTransition = 1,
  kTimerSlideShow = 2,
  kTimerEyeFi = 3,
  kTimerPanorama = 4,  // drives the panorama scroll instead of a blocking loop
};
inline constexpr int kPanoramaTickMs = 15;
// Zooming in stops here, so the percentages stay far from overflowing.
inline constexpr int kMaxZoomPercent = 10000;

// Writes one stored value by name (the settings store satisfies it).
using StoreValue = std::function<void(std::string_view name, int value)>;

class CommandHub {
 public:
  // display_preset: the preset number start-up found (0 none); while one is in force the width
  // mode is not stored.
  CommandHub(ViewState& view, PictureState& picture, ImageSlots& slots, Presentation& presentation,
             Shell& shell, StoreValue store_value, int display_preset = 0);

  // Runs a command; false when the id is unknown or its part of the program has no handler
  // (that is then recorded in unhandled()).
  bool Dispatch(CommandId id);

  // The work of a command that another part of the program does. Only ids of that table are
  // accepted; for kFullScreenBySelection the handler does what the hub leaves over (full screen
  // when no picture number is being typed).
  bool Connect(CommandId id, std::function<void()> handler);
  // Where frame-sequential methods are shown; null: an output that cannot open.
  void UseStereoOutput(StereoOutput* output);
  // The work of a timer the hub does not drive itself (the folder watch).
  void ConnectTimer(int id, std::function<void()> handler);
  // The part of the program a command belongs to when the hub does not do it; empty otherwise.
  static std::string_view DelegateOf(CommandId id);
  // Whether a handler does the command's work.
  bool IsConnected(CommandId id) const { return connected_.count(id) != 0; }
  // Commands (or command parts) asked for while no handler was connected for them, in order.
  const std::vector<CommandId>& unhandled() const { return unhandled_; }

  // Sets the stereo method; a code without a renderer falls back to 0 (side by side).
  void SetStereoMethod(int code);
  // The mouse wheel: a positive distance zooms in, a negative one out.
  void Wheel(int distance);
  // The client area changed size (not sent while minimised).
  void Resize(int width, int height);
  // A timer of the window fired. now_ms is a steady clock in milliseconds (the panorama's).
  void OnTimer(int id, int64_t now_ms);
  // Advances the panorama scroll to now_ms and asks for a repaint.
  void Tick(int64_t now_ms);
  // Any key went down: the panorama scroll stops where it is.
  void KeyPressed();
  // The pointer entered the client area: true when the hub chose the cursor (full screen).
  bool PointerOverClient();

  // A step has prepared the next pictures: on "next" (`forward`) a transition leads into them
  // when one is wanted; otherwise they replace the current ones and are drawn at once.
  void ShowNextPictures(bool forward);
  // Commands that replace the picture end a running transition first, handing its next pair over.
  void EndTransition();
  // Stepping drops a running transition instead; the caller frees the next pair.
  void AbandonTransition();
  // The transition's clock and random source (tests fix them).
  void UseTransitionSources(std::function<int64_t()> clock_ms, std::function<int()> rand);
  const Transition& transition() const { return *transition_; }
  // Ends a running slide show and shows the title without its suffix.
  void StopSlideShow();
  // (Re)starts the slide show's timer with the current interval.
  void StartSlideShowTimer();

  // Asks for the current view to be drawn again; a still panorama starts scrolling from its start.
  void Redraw();
  // While the method is frame-sequential and a picture has been shown: the stereo output shows
  // it, started first when it does not run (opening a file and choosing the method call this).
  void ShowOnStereoOutput();
  // The still pair on screen: the transition's frames while one runs, else the current pair;
  // false when there is none.
  bool ShownPair(const Image*& left, const Image*& right) const;
  // Composes the current pair into target; black when there is none. A movie is drawn by the
  // movie's own frames, so target is left as it is while one is shown.
  void Paint(Surface& target);

  // The title of the shown picture, without the slide show's suffix; shown on the window with
  // the suffix while the slide show runs (and replaced by "High Quality Mode" while that is on).
  void SetTitle(std::string title);
  const std::string& current_title() const { return current_title_; }
  static std::string SingleTitle(std::string_view file, int index, int count);
  // "Error!" in place of the empty text when the two files are not of one kind (both stills or
  // both movies).
  static std::string PairTitle(std::string_view left, std::string_view right, int index, int count,
                               bool same_kind);
  static std::string AskRightTitle(std::string_view left_path);
  static std::string SlideShowSuffix(int interval_tenths);

  SequencePosition& sequence() { return sequence_; }
  bool panorama_running() const { return view_.panorama_run != 0; }

 private:
  // nullopt for an id the hub does not handle itself.
  std::optional<bool> DispatchOwn(CommandId id);
  bool RunDelegated(CommandId id);
  void Store(std::string_view name, int value);

  void SelectStereoMethod(CommandId id);
  void Swap();
  void SetZoom(int zoom, int fit);
  void ZoomIn();
  void ZoomOut();
  void SetWidthMode(int mode);
  void FloatingWindow(CommandId id);
  void ToggleComment();
  void ToggleHelp();
  void ToggleHighQuality();
  void TogglePanorama();
  void Digit(int digit);
  bool Enter();
  void ToggleSlideShow();
  void MovieEndedInSlideShow();
  void ReloadOrRedraw();
  void ShowTitles();
  // Asks the window, and the stereo output while it runs, to draw again.
  void RequestRepaint();
  void StartPanorama();
  void StopPanorama();
  void TransitionTicked();

  ViewState& view_;
  PictureState& picture_;
  ImageSlots& slots_;
  Presentation& presentation_;
  Shell& shell_;
  StoreValue store_value_;
  int display_preset_;
  SequencePosition sequence_;
  std::string current_title_;
  std::map<CommandId, std::function<void()>> connected_;
  std::map<int, std::function<void()>> timers_connected_;
  std::unique_ptr<Transition> transition_ = std::make_unique<Transition>();
  std::vector<CommandId> unhandled_;
  int64_t panorama_start_ms_ = -1;  // -1: taken from the first tick
  NullStereoOutput null_stereo_output_;
  StereoOutput* stereo_output_;
};

}  // namespace tavora
