/*
 * Works out which monitors full screen covers and draws the dialog in which the user picks them.
 * The free functions clamp the table's count, count and unite the selected rectangles, and fall
 * back to the monitors at the origin when nothing is selected. PlanFullScreen and
 * CurrentFullScreenRect choose between that union and the window's own monitor. MonitorDialogModel
 * keeps its own copy of the table but edits the caller's selection in place. Layout must succeed
 * before Drawn, Click or Paint show anything, since every drawn rectangle is a virtual-screen
 * rectangle mapped through the scale and offsets Layout sets.
 */
#include "control/monitors.h"

#include <algorithm>
#include <cstdio>

#include "platform/draw.h"
#include "platform/text.h"

namespace tavora {

namespace {

// Zero width or zero height; the all-zero rectangle UnionOfSelected starts from counts as empty.
bool IsEmpty(const MonitorRect& r) {
  return r.left == r.right || r.top == r.bottom;
}

bool IsPrimary(const MonitorRect& r) {
  return r.left == 0 && r.top == 0;
}

// Held to [0, kMax], so a count set directly on a table can never index past rects.
int Count(const MonitorTable& table) {
  return std::clamp(table.count, 0, MonitorTable::kMax);
}

// A band `width` pixels wide (odd) centred on the outline of [left, right) x [top, bottom); the
// outline runs along the last column and row inside, as a one-pixel frame would.
void FrameRect(Surface& target, const MonitorRect& r, int width, Rgb color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  // h is half the band. Width 5 gives h = 2, so the top band covers rows top-2 to top+2 and the
  // bottom band rows bottom-3 to bottom+1, each centred on an outline row. Width 1 gives h = 0, a
  // one-pixel frame.
  const int h = width / 2;
  const int l = r.left - h, t = r.top - h, rr = r.right + h, b = r.bottom + h;
  FillRect(target, l, t, rr, r.top + h + 1, color);
  FillRect(target, l, r.bottom - 1 - h, rr, b, color);
  FillRect(target, l, t, r.left + h + 1, b, color);
  FillRect(target, r.right - 1 - h, t, rr, b, color);
}

}  // namespace

MonitorTable MakeMonitorTable(const std::vector<MonitorRect>& rects) {
  MonitorTable table;
  table.count = int(std::min<size_t>(rects.size(), MonitorTable::kMax));
  std::copy_n(rects.begin(), table.count, table.rects.begin());
  return table;
}

int CountSelected(const MonitorTable& table, const MonitorSelection& selection) {
  int n = 0;
  for (int i = 0; i < Count(table); ++i) n += selection[i] != 0;
  return n;
}

MonitorRect UnionOfSelected(const MonitorTable& table, const MonitorSelection& selection) {
  MonitorRect u;
  for (int i = 0; i < Count(table); ++i) {
    if (selection[i] == 0) continue;
    const MonitorRect& r = table.rects[i];
    if (IsEmpty(u)) {
      u = r;
    } else {
      u.left = std::min(u.left, r.left);
      u.top = std::min(u.top, r.top);
      u.right = std::max(u.right, r.right);
      u.bottom = std::max(u.bottom, r.bottom);
    }
  }
  return u;
}

MonitorRect FullScreenRectFromSelection(const MonitorTable& table, MonitorSelection& selection) {
  // When no monitor sits at the origin, nothing gets marked and the result stays all zero.
  if (CountSelected(table, selection) == 0) {
    for (int i = 0; i < Count(table); ++i)
      if (IsPrimary(table.rects[i])) selection[i] = 1;
  }
  return UnionOfSelected(table, selection);
}

MonitorRect CurrentFullScreenRect(CommandId command, const MonitorTable& table,
                                  MonitorSelection& selection, const MonitorRect& started_on) {
  if (command != CommandId::kFullScreenBySelection) return started_on;
  return FullScreenRectFromSelection(table, selection);
}

FullScreenPlan PlanFullScreen(CommandId command, const MonitorTable& table,
                              MonitorSelection& selection, const MonitorRect& window_monitor,
                              bool panel_shown) {
  FullScreenPlan plan;
  if (command != CommandId::kFullScreenBySelection) {
    plan.rect = window_monitor;
    return plan;
  }
  plan.rect = FullScreenRectFromSelection(table, selection);
  // For example, with the window on {0,0,1920,1080} and only {1920,0,3840,1080} chosen, the
  // rectangles differ, so the panel comes up unless it is already shown.
  plan.show_control_panel = !panel_shown && !(window_monitor == plan.rect);
  return plan;
}

MonitorDialogModel::MonitorDialogModel(const MonitorTable& table, MonitorSelection& selection)
    : table_(table), selection_(selection), backup_(selection) {
  // Clamped on the copy, so every later loop over table_.count stays inside rects.
  table_.count = Count(table);
}

void MonitorDialogModel::Layout(int width, int height) {
  laid_out_ = false;
  if (width <= 20 || height <= 10) return;
  // The origin is always in view, so the primary is drawn where the user expects it.
  long long min_left = 0, min_top = 0, max_right = 0, max_bottom = 0;
  for (int i = 0; i < table_.count; ++i) {
    const MonitorRect& r = table_.rects[i];
    min_left = std::min<long long>(min_left, r.left);
    min_top = std::min<long long>(min_top, r.top);
    max_right = std::max<long long>(max_right, r.right);
    max_bottom = std::max<long long>(max_bottom, r.bottom);
  }
  const float span_w = float(max_right - min_left), span_h = float(max_bottom - min_top);
  // The larger ratio wins so that both spans fit. Monitors spanning 3840 x 1080 in a 400 x 200
  // area give sx = 3840/380 ≈ 10.1 and sy = 1080/190 ≈ 5.7. That makes scale_ ≈ 10.1 and x_off_ =
  // 10, and the picture, about 107 pixels high, is centred at y_off_ ≈ 51.6. The margin is 10 on
  // the left, right and top only.
  const float sx = span_w / (width - 20.0f), sy = span_h / (height - 10.0f);
  if (sx > sy) {
    scale_ = sx;
    x_off_ = 10.0f;
    y_off_ = ((height - 10) - span_h / sx) / 2 + 10;
  } else {
    scale_ = sy;
    y_off_ = 10.0f;
    x_off_ = (width - span_w / sy - 20) / 2 + 10;
  }
  // The negated test also turns away a NaN scale; the offsets written above are then unused
  // because laid_out_ stays false.
  if (!(scale_ > 0.0f)) return;  // a virtual screen of no size
  min_left_ = min_left;
  min_top_ = min_top;
  laid_out_ = true;
}

namespace {
// Truncates toward zero like the integer drawing coordinates always have; odd monitor
// coordinates far outside the area are held to a range the drawing arithmetic cannot overflow.
int ToPixel(float v) {
  return int(std::clamp(double(v), -1e9, 1e9));
}
}  // namespace

int MonitorDialogModel::DrawnX(long long x) const {
  return ToPixel(x_off_ + float(x - min_left_) / scale_);
}

int MonitorDialogModel::DrawnY(long long y) const {
  return ToPixel(y_off_ + float(y - min_top_) / scale_);
}

MonitorRect MonitorDialogModel::ToDrawn(const MonitorRect& r) const {
  if (!laid_out_) return {};
  return {DrawnX(r.left), DrawnY(r.top), DrawnX(r.right), DrawnY(r.bottom)};
}

MonitorRect MonitorDialogModel::Drawn(int i) const {
  if (i < 0 || i >= table_.count) return {};
  return ToDrawn(table_.rects[i]);
}

MonitorRect MonitorDialogModel::DrawnFullScreen() const {
  return ToDrawn(UnionOfSelected(table_, selection_));
}

bool MonitorDialogModel::Click(int x, int y, bool shift) {
  if (!laid_out_) return false;
  const MonitorSelection before = selection_;
  // Every monitor under the point is handled in table order. Where drawn monitors overlap, a plain
  // click leaves the last of them selected and a shift click toggles each.
  for (int i = 0; i < table_.count; ++i) {
    const MonitorRect d = Drawn(i);
    if (!(d.left < x && x < d.right && d.top < y && y < d.bottom)) continue;
    if (shift) {
      selection_[i] = selection_[i] ? 0 : 1;
    } else {
      selection_.fill(0);
      selection_[i] = 1;
    }
  }
  // A plain click on the monitor that is already the only one selected changes nothing and asks
  // for no repaint.
  return selection_ != before;
}

void MonitorDialogModel::Cancel() {
  selection_ = backup_;
}

void MonitorDialogModel::Paint(Surface& target, Rgb background) const {
  if (!target.valid()) return;
  // The background is filled even before a layout, so nothing drawn earlier stays on the surface.
  FillRect(target, 0, 0, target.width(), target.height(), background);
  if (!laid_out_) return;
  const Rgb black = MakeRgb(0, 0, 0);
  const FontSpec font = InterfaceFont();
  char text[64];
  for (int i = 0; i < table_.count; ++i) {
    const MonitorRect d = Drawn(i);
    FillRect(target, d.left, d.top, d.right, d.bottom,
             selection_[i] ? MakeRgb(0, 255, 255) : MakeRgb(255, 255, 255));
    FrameRect(target, d, 1, black);
    const MonitorRect& r = table_.rects[i];
    // Counted from 1: users know the first display as "Monitor 1".
    std::snprintf(text, sizeof text, "Monitor %d", i + 1);
    DrawText(target, font, black, d.left + 10, d.top + 10, TextAlign::kLeftTop, text);
    std::snprintf(text, sizeof text, "x0=%d,y0=%d", r.left, r.top);
    DrawText(target, font, black, d.left + 10, d.top + 30, TextAlign::kLeftTop, text);
    // Widths and heights are taken in long long, so a difference beyond the int range still prints
    // correctly.
    std::snprintf(text, sizeof text, "w=%lld,h=%lld", (long long)r.right - r.left,
                  (long long)r.bottom - r.top);
    DrawText(target, font, black, d.left + 10, d.top + 50, TextAlign::kLeftTop, text);
  }
  // Nothing selected frames nothing: full screen would fall back to the primary, which the user
  // has not chosen here.
  if (CountSelected(table_, selection_) > 0)
    FrameRect(target, DrawnFullScreen(), 5, MakeRgb(255, 0, 0));
}

}  // namespace tavora
