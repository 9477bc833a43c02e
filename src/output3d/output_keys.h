// The keys and buttons of the shutter-glasses output window and what each one does: most are
// the main window's commands, the rest change the view of the output itself.
#pragma once

#include <optional>
#include <variant>

#include "control/command_id.h"

namespace tavora {

enum class OutputKey {
  kBackspace,
  kSpace,
  kEnter,
  kEscape,
  kPageUp,
  kPageDown,
  kHome,
  kUp,
  kLeft,
  kRight,
  kDown,
  kDigit0,  // kDigit0 + n for digit n, on the main keys or the keypad
  kDigit9 = kDigit0 + 9,
  kA,
  kF,
  kH,
  kF1,
  kJ,
  kW,
  kM,
  kT,
  kX,
  kF2,
  kF3,
};

enum class OutputButton { kLeft, kRight };

struct OutputKeyEvent {
  OutputKey key = OutputKey::kEscape;
  bool down = true;  // false: released
  bool shift = false;
  bool ctrl = false;
};

// What the output does itself.
enum class OutputAction {
  kClose,
  kZoomIn,
  kZoomOut,
  kFit,
  kToggleHelp,
  kZoom100,
  kZoom200,
  kToggleDoubleWidth,
  kSwap,
};

// A key's work: a command for the main window, or an action of the output.
using OutputKeyWork = std::variant<CommandId, OutputAction>;

// The work of a key going down or up; nothing for keys and directions without any.
std::optional<OutputKeyWork> WorkOfKey(const OutputKeyEvent& event);
// The work of a mouse button going down.
CommandId WorkOfButton(OutputButton button);
// The wheel: forward zooms in, back zooms out; nothing without a turn.
std::optional<OutputAction> WorkOfWheel(int delta);

}  // namespace tavora
