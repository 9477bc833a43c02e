#include "control/command_hub.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/paths.h"
#include "platform/string_table.h"
#include "stereo/stereo_method.h"

namespace tavora {
namespace {

// Commands whose work another part of the program does, by id range.
struct DelegatedRange {
  CommandId first, last;
  std::string_view subsystem;
};

// clang-format off
constexpr DelegatedRange kDelegatedCommands[] = {
    {CommandId::kAvailableMemory, CommandId::kAvailableMemory, "memory report"},
    {CommandId::kMovieFrameCopyKey, CommandId::kMovieFrameCopyKey, "movie"},
    {CommandId::kAbout, CommandId::kAbout, "dialogs"},
    {CommandId::kHelpWeb, CommandId::kHelpWeb, "help launch"},
    {CommandId::kDeleteRecentFiles, CommandId::kDeleteRecentFiles, "recent files"},
    {CommandId::kRecentFirst, CommandId::kRecentLast, "recent files"},
    {CommandId::kMakeSlideShowList, CommandId::kMakeSlideShowList, "list builder"},
    {CommandId::kMonitorPreferences, CommandId::kMonitorPreferences, "monitors"},
    {CommandId::kFullScreenOwnMonitor, CommandId::kFullScreenOwnMonitor, "full screen"},
    {CommandId::kHelpFile, CommandId::kHelpFile, "help launch"},
    {CommandId::kOpen360, CommandId::kOpen360, "360 viewer"},
    {CommandId::kAskStereoFile, CommandId::kOpenPair, "navigation"},
    {CommandId::kExit, CommandId::kExit, "window close"},
    {CommandId::kNext, CommandId::kPrevious, "navigation"},
    // Only without pending digits; the digits are the hub's.
    {CommandId::kFullScreenBySelection, CommandId::kFullScreenBySelection, "full screen"},
    {CommandId::kPreferences, CommandId::kPreferences, "preferences"},
    {CommandId::kAskList, CommandId::kOpenList, "navigation"},
    {CommandId::kMoviePause, CommandId::kMovieRestart, "movie"},
    {CommandId::kMovieNextFrame, CommandId::kMoviePreviousFrame, "movie"},
    {CommandId::kReload, CommandId::kReload, "navigation"},
    {CommandId::kControlPanel, CommandId::kControlPanel, "movie"},  // the control panel
    {CommandId::kMovieFrameCopy, CommandId::kMovieFrameCopy, "movie"},
    {CommandId::kAddJpegComment, CommandId::kAddJpegComment, "comment dialog"},
    {CommandId::kMovieRateUp, CommandId::kMovieRateDown, "movie"},
    {CommandId::kFolderWatch, CommandId::kFolderWatch, "folder watch"},
    {CommandId::kShow360, CommandId::kShow360, "360 viewer"},
    {CommandId::kMovieRateFirst, CommandId::kMovieRateLast, "movie"},
    {CommandId::kMovieMute, CommandId::kMovieMute, "movie"},
};
// clang-format on

// Ids bound to keys that the window deliberately leaves without effect.
constexpr CommandId kIgnoredCommands[] = {CommandId::kUnusedCtrlLeft, CommandId::kUnusedCtrlRight,
                                          CommandId::kUnusedCtrlUp,   CommandId::kUnusedCtrlDown,
                                          CommandId::kUnusedD,        CommandId::kUnusedB};

}  // namespace

CommandHub::CommandHub(ViewState& view, PictureState& picture, ImageSlots& slots,
                       Presentation& presentation, Shell& shell, StoreValue store_value,
                       int display_preset)
    : view_(view),
      picture_(picture),
      slots_(slots),
      presentation_(presentation),
      shell_(shell),
      store_value_(std::move(store_value)),
      display_preset_(display_preset),
      null_stereo_output_(shell),
      stereo_output_(&null_stereo_output_) {}

void CommandHub::UseStereoOutput(StereoOutput* output) {
  stereo_output_ = output ? output : &null_stereo_output_;
}

std::string_view CommandHub::DelegateOf(CommandId id) {
  for (const DelegatedRange& range : kDelegatedCommands) {
    if (InRange(id, range.first, range.last)) return range.subsystem;
  }
  return {};
}

bool CommandHub::Connect(CommandId id, std::function<void()> handler) {
  if (DelegateOf(id).empty() || !handler) return false;
  connected_[id] = std::move(handler);
  return true;
}

void CommandHub::ConnectTimer(int id, std::function<void()> handler) {
  timers_connected_[id] = std::move(handler);
}

bool CommandHub::Dispatch(CommandId id) {
  if (const std::optional<bool> own = DispatchOwn(id)) return *own;
  if (std::find(std::begin(kIgnoredCommands), std::end(kIgnoredCommands), id) !=
      std::end(kIgnoredCommands)) {
    return true;
  }
  if (!DelegateOf(id).empty()) return RunDelegated(id);
  return false;
}

bool CommandHub::RunDelegated(CommandId id) {
  auto it = connected_.find(id);
  if (it == connected_.end()) {
    unhandled_.push_back(id);
    return false;
  }
  it->second();
  return true;
}

std::optional<bool> CommandHub::DispatchOwn(CommandId id) {
  if (InRange(id, CommandId::kStereoMethodFirst, CommandId::kStereoMethodLast)) {
    SelectStereoMethod(id);
    return true;
  }
  if (InRange(id, CommandId::kDigitFirst, CommandId::kDigitLast)) {
    Digit(IndexIn(id, CommandId::kDigitFirst));
    return true;
  }
  switch (id) {
    case CommandId::kSwap:
      Swap();
      break;
    case CommandId::kFit:
      SetZoom(0, 1);
      break;
    case CommandId::kNormalSize:
      SetZoom(100, 0);
      break;
    case CommandId::kZoomIn:
      ZoomIn();
      break;
    case CommandId::kZoomOut:
      ZoomOut();
      break;
    case CommandId::kDoubleWidth:
      SetWidthMode(view_.width_mode == kWidthNormal ? kWidthDouble : kWidthNormal);
      break;
    case CommandId::kHalfWidth:
      SetWidthMode(view_.width_mode == kWidthNormal ? kWidthHalf : kWidthNormal);
      break;
    case CommandId::kCycleWidth:
      SetWidthMode(view_.width_mode == kWidthNormal ? kWidthHalf
                   : view_.width_mode == kWidthHalf ? kWidthDouble
                                                    : kWidthNormal);
      break;
    case CommandId::kFloatFront:
    case CommandId::kFloatBack:
    case CommandId::kFloatReset:
    case CommandId::kFloatResetDown:
      FloatingWindow(id);
      break;
    case CommandId::kComment:
      ToggleComment();
      break;
    case CommandId::kHelpKey:
    case CommandId::kHelpToggle:
      ToggleHelp();
      break;
    case CommandId::kHighQuality:
      ToggleHighQuality();
      break;
    case CommandId::kPanorama:
      TogglePanorama();
      break;
    case CommandId::kFullScreenBySelection:
      return Enter();
    case CommandId::kSlideShow:
      ToggleSlideShow();
      break;
    case CommandId::kMovieEndedInSlideShow:
      MovieEndedInSlideShow();
      break;
    default:
      return std::nullopt;
  }
  return true;
}

void CommandHub::Store(std::string_view name, int value) {
  if (store_value_) store_value_(name, value);
}

// ---- Stereo method, swap, zoom, width ----

void CommandHub::SetStereoMethod(int code) {
  view_.stereo_type = code;
  RendererFor(view_);  // sets a code without a renderer back to 0, as drawing would
  view_.geometry_changed = 1;
}

void CommandHub::SelectStereoMethod(CommandId id) {
  const int code = IndexIn(id, CommandId::kStereoMethodFirst);
  // The stereo output takes the screen over, so a running show ends.
  if (IsFrameSequential(code) && view_.slide_show_on) StopSlideShow();
  SetStereoMethod(code);
  Store("StereoType", view_.stereo_type);
  // Any other method is the window's alone.
  if (!IsFrameSequential(view_.stereo_type)) stereo_output_->Close();
  // The window shows one eye meanwhile, or instead when the output cannot start.
  ShowOnStereoOutput();
  Redraw();
}

void CommandHub::ShowOnStereoOutput() {
  if (IsFrameSequential(view_.stereo_type) && view_.picture_shown) stereo_output_->Show();
}

bool CommandHub::ShownPair(const Image*& left, const Image*& right) const {
  const Image* l = &slots_.current.left;
  const Image* r = &slots_.current.right;
  if (view_.transition_running && transition_->frame_left() && transition_->frame_right()) {
    l = &transition_->frame_left();
    r = &transition_->frame_right();
  }
  if (!*l || !*r) return false;
  left = l;
  right = r;
  return true;
}

void CommandHub::Swap() {
  if (IsMethod(view_.stereo_type, StereoMethod::kSourceImage)) {
    shell_.MessageBox(StringText(2705), StringText(2505), MessageIcon::kWarning);
    return;
  }
  view_.swap = view_.swap ? 0 : 1;
  Redraw();
}

void CommandHub::SetZoom(int zoom, int fit) {
  view_.zoom = std::clamp(zoom, 0, kMaxZoomPercent);
  view_.fit = fit;
  view_.geometry_changed = 1;
  Redraw();
}

// From 0 the steps are 1, 2, ... up to 10, since 110 percent of a small zoom rounds to itself.
void CommandHub::ZoomIn() {
  int zoom = int(int64_t(view_.zoom) * 110 / 100);
  if (zoom < 10) zoom += 1;
  SetZoom(zoom, 0);
}

void CommandHub::ZoomOut() {
  int zoom = int(int64_t(view_.zoom) * 100 / 110);
  if (zoom < 10) zoom = 10;
  SetZoom(zoom, 0);
}

void CommandHub::Wheel(int distance) {
  if (distance > 0) {
    ZoomIn();
  } else if (distance < 0) {
    ZoomOut();
  }
}

void CommandHub::SetWidthMode(int mode) {
  view_.width_mode = mode;
  view_.geometry_changed = 1;
  if (display_preset_ == 0) Store("nDisp", mode);
  Redraw();
}

// ---- Floating window, comment, help, quality, panorama ----

void CommandHub::FloatingWindow(CommandId id) {
  if (view_.slide_show_on) {
    StopSlideShow();  // the key only ends the show
    return;
  }
  if (id == CommandId::kFloatFront) {
    view_.floating_offset -= 1;
  } else if (id == CommandId::kFloatBack) {
    view_.floating_offset += 1;
  } else {
    view_.floating_offset = 0;
  }
  view_.geometry_changed = 1;
  ReloadOrRedraw();
}

// The offset and the comment band are applied while a still is prepared, so a still is loaded
// again; a movie frame applies them as it is drawn.
void CommandHub::ReloadOrRedraw() {
  if (view_.movie_shown) {
    Redraw();
  } else {
    RunDelegated(CommandId::kReload);
  }
}

void CommandHub::ToggleComment() {
  if (view_.slide_show_on) StopSlideShow();
  view_.comment_on = view_.comment_on ? 0 : 1;
  view_.geometry_changed = 1;
  ReloadOrRedraw();
}

void CommandHub::ToggleHelp() {
  view_.help_on = view_.help_on ? 0 : 1;
  view_.help_changed = 1;
  if (!view_.movie_shown) {
    // Help is drawn over a picture, so an empty window gets blank ones.
    if (!slots_.current.left) slots_.current.left = BlankPicture();
    if (!slots_.current.right) slots_.current.right = BlankPicture();
  }
  Redraw();
}

void CommandHub::ToggleHighQuality() {
  view_.high_quality = view_.high_quality ? 0 : 1;
  ShowTitles();
  Redraw();
}

void CommandHub::TogglePanorama() {
  if (view_.movie_shown) return;
  if (view_.panorama_scroll != 0) {
    view_.panorama_scroll = 0;
    view_.zoom = 0;
    view_.fit = 1;
  } else {
    view_.panorama_scroll = 1;
    view_.zoom = 100;
    view_.fit = 0;
  }
  view_.geometry_changed = 1;
  Redraw();
}

// ---- Go-to digits and Enter ----

void CommandHub::Digit(int digit) {
  if (sequence_.count < 1) return;
  view_.goto_previous = view_.goto_last;
  view_.goto_last = digit;
}

// The typed number is 1-based and "next" adds one, hence the minus 2; a number out of range
// shows the first picture.
bool CommandHub::Enter() {
  if (view_.goto_last == -1)
    return RunDelegated(CommandId::kFullScreenBySelection);  // full screen on the selected monitors
  const int older = view_.goto_previous == -1 ? 0 : view_.goto_previous;
  int index = view_.goto_last + 10 * older - 2;
  view_.goto_last = -1;
  view_.goto_previous = -1;
  // Number count + 1 would leave "next" past the end (which ends a list that does not repeat),
  // so it counts as out of range like any larger number.
  if (index < -1 || index >= sequence_.count - 1) index = -1;
  sequence_.index = index;
  Dispatch(CommandId::kNext);
  return true;
}

}  // namespace tavora
