/*
 * Maps the output window's key, mouse button and wheel events to a main-window command or an
 * output action. WorkOfKey first handles the keys whose work depends on modifiers or on a range:
 * Backspace and Space with Shift or Ctrl, M, and the digits. Every other key is looked up in kKeys
 * by key and direction, and the first matching row wins.
 */
#include "output3d/output_keys.h"

namespace tavora {

namespace {

using K = OutputKey;
using A = OutputAction;

enum class When { kDown, kUp };

struct KeyRow {
  OutputKey key;
  When when;
  OutputKeyWork work;
};

// Keys that act the same with or without Shift and Ctrl. Backspace and Space step a movie frame
// with a modifier held; M acts only with Shift (both are handled before this table).
const KeyRow kKeys[] = {
    {K::kBackspace, When::kDown, CommandId::kPrevious},
    {K::kSpace, When::kDown, CommandId::kNext},
    {K::kEnter, When::kUp, CommandId::kFullScreenBySelection},
    {K::kEscape, When::kUp, A::kClose},
    {K::kPageUp, When::kUp, A::kZoomIn},
    {K::kPageDown, When::kUp, A::kZoomOut},
    {K::kHome, When::kUp, CommandId::kFloatReset},
    {K::kUp, When::kUp, CommandId::kFloatReset},
    {K::kLeft, When::kUp, CommandId::kFloatFront},
    {K::kRight, When::kUp, CommandId::kFloatBack},
    {K::kDown, When::kUp, CommandId::kFloatResetDown},
    {K::kA, When::kUp, CommandId::kSlideShow},
    {K::kF, When::kUp, A::kFit},
    {K::kH, When::kUp, A::kToggleHelp},
    {K::kF1, When::kUp, A::kToggleHelp},
    {K::kJ, When::kUp, A::kZoom100},
    {K::kW, When::kUp, A::kZoom200},
    {K::kT, When::kUp, CommandId::kComment},
    {K::kX, When::kUp, A::kSwap},
    {K::kF2, When::kUp, CommandId::kMoviePause},
    {K::kF3, When::kUp, CommandId::kMovieRestart},
};

}  // namespace

// Frame steps are checked before the table, so Shift+Space down gives kMovieNextFrame, plain Space
// down gives kNext (table), and Space up gives nothing because the table lists Space only for
// kDown.
std::optional<OutputKeyWork> WorkOfKey(const OutputKeyEvent& event) {
  const bool modifier = event.shift || event.ctrl;
  if (event.down && modifier && event.key == K::kBackspace) return CommandId::kMoviePreviousFrame;
  if (event.down && modifier && event.key == K::kSpace) return CommandId::kMovieNextFrame;
  if (event.key == K::kM) {
    // M returns here in every case, so it never reaches the table: M down, or M up without Shift,
    // does nothing.
    if (!event.down && event.shift) return A::kToggleDoubleWidth;
    return std::nullopt;
  }
  const int key = static_cast<int>(event.key);
  // Digits act on release. Digit 3 up gives Nth(kDigitFirst, 3), and digit 3 down gives nothing.
  if (key >= static_cast<int>(K::kDigit0) && key <= static_cast<int>(K::kDigit9)) {
    if (event.down) return std::nullopt;
    return Nth(CommandId::kDigitFirst, key - static_cast<int>(K::kDigit0));
  }
  const When when = event.down ? When::kDown : When::kUp;
  for (const KeyRow& row : kKeys)
    if (row.key == event.key && row.when == when) return row.work;
  return std::nullopt;
}

CommandId WorkOfButton(OutputButton button) {
  // Any button other than kLeft restarts the movie.
  return button == OutputButton::kLeft ? CommandId::kMoviePause : CommandId::kMovieRestart;
}

// Only the sign counts, so each wheel event is one zoom step; a delta of 0 gives nothing.
std::optional<OutputAction> WorkOfWheel(int delta) {
  if (delta > 0) return A::kZoomIn;
  if (delta < 0) return A::kZoomOut;
  return std::nullopt;
}

}  // namespace tavora
