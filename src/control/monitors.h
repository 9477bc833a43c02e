// The monitors full screen may cover: the table of monitors as the desktop lists them, which of
// them the user chose, the rectangle full screen takes, and the drawing of the "Full Screen
// Monitor Setting" dialog. Nothing here depends on a toolkit.
#pragma once

#include <array>
#include <vector>

#include "control/command_id.h"
#include "control/settings_values.h"
#include "platform/surface.h"

namespace tavora {

// A rectangle in virtual-screen coordinates; right and bottom are exclusive.
struct MonitorRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const MonitorRect&, const MonitorRect&) = default;
};

// The monitors in the desktop's enumeration order. A selection flag is stored per position, so
// only as many monitors as the stored selection has positions are kept.
struct MonitorTable {
  static constexpr int kMax = 9;
  std::array<MonitorRect, kMax> rects{};
  int count = 0;
};

// Keeps the first kMax rectangles.
MonitorTable MakeMonitorTable(const std::vector<MonitorRect>& rects);

// Selected monitors among the table's; flags beyond the table's count are stale and ignored.
int CountSelected(const MonitorTable& table, const MonitorSelection& selection);

// The bounding rectangle of the selected monitors. An empty accumulated rectangle is replaced
// rather than extended, so a first monitor away from the origin does not drag the origin in.
MonitorRect UnionOfSelected(const MonitorTable& table, const MonitorSelection& selection);

// As UnionOfSelected, but with nothing selected the primary monitor (or monitors) at the origin
// are selected first, and that choice is left in `selection`.
MonitorRect FullScreenRectFromSelection(const MonitorTable& table, MonitorSelection& selection);

struct FullScreenPlan {
  MonitorRect rect;
  // Full screen elsewhere than the window's own monitor would hide the window's controls from
  // the user, so the control panel has to come up.
  bool show_control_panel = false;
};
// The rectangle a running full screen covers now: for kFullScreenBySelection the chosen monitors
// as the selection stands (so a new choice applies at the next open or step), else the monitor
// it was started on.
MonitorRect CurrentFullScreenRect(CommandId command, const MonitorTable& table,
                                  MonitorSelection& selection, const MonitorRect& started_on);

// kFullScreenBySelection covers the monitors chosen in the dialog; any other command plans as
// kFullScreenOwnMonitor, the monitor holding the window.
FullScreenPlan PlanFullScreen(CommandId command, const MonitorTable& table,
                              MonitorSelection& selection, const MonitorRect& window_monitor,
                              bool panel_shown);

// The dialog's picture of the monitors, and its clicks.
class MonitorDialogModel {
 public:
  // The dialog's background where the caller does not pass its own.
  static constexpr Rgb kBackground = MakeRgb(240, 240, 240);

  // Works on `selection` directly (it must outlive the model) and keeps a copy for Cancel.
  MonitorDialogModel(const MonitorTable& table, MonitorSelection& selection);

  // Fits the whole virtual screen into a drawing area of width x height, keeping its proportions
  // and a margin. An area too small for the margins, or a virtual screen of no size, draws no
  // monitors and takes no clicks.
  void Layout(int width, int height);
  bool laid_out() const { return laid_out_; }

  // The drawn rectangle of monitor i; all zero for i outside the table or before a layout.
  MonitorRect Drawn(int i) const;
  // The drawn bounding rectangle of the selection, as chosen (no primary fallback).
  MonitorRect DrawnFullScreen() const;

  // A left click. Without shift the monitor under the point becomes the only one selected; with
  // shift it is toggled. Points on a drawn outline belong to no monitor. True when the selection
  // changed, so the area needs repainting.
  bool Click(int x, int y, bool shift);

  // Puts back the selection as it was when the model was made.
  void Cancel();

  const MonitorSelection& selection() const { return selection_; }

  // Paints the whole target: background, monitors with their names, positions and sizes, and the
  // full-screen area framed in red.
  void Paint(Surface& target, Rgb background = kBackground) const;

 private:
  MonitorRect ToDrawn(const MonitorRect& r) const;
  int DrawnX(long long x) const;
  int DrawnY(long long y) const;

  MonitorTable table_;
  MonitorSelection& selection_;
  MonitorSelection backup_;
  bool laid_out_ = false;
  long long min_left_ = 0, min_top_ = 0;
  float scale_ = 1.0f, x_off_ = 0.0f, y_off_ = 0.0f;
};

}  // namespace tavora
