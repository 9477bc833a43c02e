// The full-screen monitor choice: the rectangle full screen takes, the dialog's picture of the
// monitors and its clicks, and the dialog's keys and buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <climits>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/monitor_dialog.h"
#include "control/monitors.h"
#include "platform/surface.h"

namespace tavora {

// gtest calls this to print a MonitorRect in failure messages. It sits in namespace tavora so
// argument-dependent lookup finds it.
void PrintTo(const MonitorRect& r, std::ostream* out) {
  *out << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace {

constexpr MonitorRect kPrimary{0, 0, 1920, 1080};
constexpr MonitorRect kRightOf{1920, 0, 3840, 1080};
// Lies left of the primary, in negative x, and is only 1024 rows tall. Some cases use it to test
// negative coordinates and unequal heights.
constexpr MonitorRect kLeftOf{-1280, 0, 0, 1024};

// Sets the flag at each given position and leaves every other flag at 0. Positions past the
// monitor table, such as 5 or 7, are allowed.
MonitorSelection Select(std::initializer_list<int> positions) {
  MonitorSelection s{};
  for (int p : positions) s[p] = 1;
  return s;
}

TEST(MonitorTable, KeepsTheFirstNine) {
  std::vector<MonitorRect> rects;
  // Twelve one-pixel-wide monitors. Only the first nine are kept, so rects[8] is {8, 0, 9, 1}, and
  // an empty list gives a count of 0.
  for (int i = 0; i < 12; ++i) rects.push_back({i, 0, i + 1, 1});
  const MonitorTable table = MakeMonitorTable(rects);
  EXPECT_EQ(table.count, 9);
  EXPECT_EQ(table.rects[8], (MonitorRect{8, 0, 9, 1}));
  EXPECT_EQ(MakeMonitorTable({}).count, 0);
}

TEST(MonitorSelectionRect, UnionAndPrimaryFallback) {
  struct Case {
    const char* name;
    std::vector<MonitorRect> monitors;
    MonitorSelection selection;
    MonitorRect union_rect;
    MonitorRect full_screen;
    MonitorSelection selection_after;
  } cases[] = {
      {"single", {kPrimary}, Select({0}), kPrimary, kPrimary, Select({0})},
      {"side by side, both",
       {kPrimary, kRightOf},
       Select({0, 1}),
       {0, 0, 3840, 1080},
       {0, 0, 3840, 1080},
       Select({0, 1})},
      // The union starts from the first chosen monitor, not from the origin.
      {"away from the origin only",
       {kPrimary, kRightOf},
       Select({1}),
       kRightOf,
       kRightOf,
       Select({1})},
      {"negative, both",
       {kLeftOf, kPrimary},
       Select({0, 1}),
       {-1280, 0, 1920, 1080},
       {-1280, 0, 1920, 1080},
       Select({0, 1})},
      {"negative only", {kLeftOf, kPrimary}, Select({0}), kLeftOf, kLeftOf, Select({0})},
      {"nothing chosen: the primary, listed second",
       {kRightOf, kPrimary},
       Select({}),
       {},
       kPrimary,
       Select({1})},
      // Flags past the table are stale: they neither count nor widen the union.
      {"flag beyond the table", {kPrimary}, Select({1, 5}), {}, kPrimary, Select({0, 1, 5})},
      {"no monitors", {}, Select({0}), {}, {}, Select({0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MonitorTable table = MakeMonitorTable(c.monitors);
    // The selection is copied because FullScreenRectFromSelection may change it: when nothing in
    // the table is chosen, it sets the flag of the primary.
    MonitorSelection selection = c.selection;
    EXPECT_EQ(UnionOfSelected(table, selection), c.union_rect);
    EXPECT_EQ(FullScreenRectFromSelection(table, selection), c.full_screen);
    // In the "nothing chosen" case the primary is at index 1, so the flag there is set. With flags
    // 1 and 5 on a one-monitor table, flag 0 is added and the stale flags stay.
    EXPECT_EQ(selection, c.selection_after);
  }
}

TEST(MonitorPlan, ANewChoiceAppliesToTheRunningFullScreen) {
  const MonitorTable table = MakeMonitorTable({kPrimary, kRightOf});
  MonitorSelection selection = Select({1});
  const FullScreenPlan plan =
      PlanFullScreen(CommandId::kFullScreenBySelection, table, selection, kPrimary, false);
  ASSERT_EQ(plan.rect, kRightOf);
  selection = Select({0});  // chosen again in the dialog while full screen runs
  // CurrentFullScreenRect works the area out again from the selection as it is now, not from the
  // rectangle the plan returned.
  EXPECT_EQ(CurrentFullScreenRect(CommandId::kFullScreenBySelection, table, selection, plan.rect),
            kPrimary);
  selection = Select({0, 1});
  EXPECT_EQ(CurrentFullScreenRect(CommandId::kFullScreenBySelection, table, selection, plan.rect),
            (MonitorRect{0, 0, 3840, 1080}));
  // Full screen on the window's own monitor does not follow the choice.
  EXPECT_EQ(CurrentFullScreenRect(CommandId::kFullScreenOwnMonitor, table, selection, kRightOf),
            kRightOf);
}

TEST(MonitorPlan, PanelOnlyWhenFullScreenLeavesTheWindowsMonitor) {
  const MonitorTable table = MakeMonitorTable({kPrimary, kRightOf});
  struct Case {
    const char* name;
    CommandId command;
    MonitorSelection selection;
    MonitorRect window_monitor;
    bool panel_shown;
    MonitorRect rect;
    bool show_panel;
    MonitorSelection selection_after;
  } cases[] = {
      {"own monitor chosen", CommandId::kFullScreenBySelection, Select({1}), kRightOf, false,
       kRightOf, false, Select({1})},
      {"another monitor chosen", CommandId::kFullScreenBySelection, Select({1}), kPrimary, false,
       kRightOf, true, Select({1})},
      {"panel already up", CommandId::kFullScreenBySelection, Select({1}), kPrimary, true, kRightOf,
       false, Select({1})},
      {"own monitor is part of the area",
       CommandId::kFullScreenBySelection,
       Select({0, 1}),
       kPrimary,
       false,
       {0, 0, 3840, 1080},
       true,
       Select({0, 1})},
      {"nothing chosen, window on the primary", CommandId::kFullScreenBySelection, Select({}),
       kPrimary, false, kPrimary, false, Select({0})},
      {"alt+enter ignores the choice", CommandId::kFullScreenOwnMonitor, Select({1}), kPrimary,
       false, kPrimary, false, Select({1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MonitorSelection selection = c.selection;
    const FullScreenPlan plan =
        PlanFullScreen(c.command, table, selection, c.window_monitor, c.panel_shown);
    EXPECT_EQ(plan.rect, c.rect);
    EXPECT_EQ(plan.show_control_panel, c.show_panel);
    EXPECT_EQ(selection, c.selection_after);
  }
}

// Area sizes are chosen so that the scale comes out exact: 404 x 226 fits 3840 x 1080 at 10.
TEST(MonitorDialogLayout, FitsTheVirtualScreenIntoTheArea) {
  struct Case {
    const char* name;
    std::vector<MonitorRect> monitors;
    int width, height;
    std::vector<MonitorRect> drawn;
  } cases[] = {
      {"side by side, wider than the area",
       {kPrimary, kRightOf},
       404,
       226,
       {{10, 64, 202, 172}, {202, 64, 394, 172}}},
      // The origin is always part of the virtual screen.
      {"away from the origin", {kRightOf}, 404, 226, {{202, 64, 394, 172}}},
      {"negative coordinates",
       {kLeftOf, kPrimary},
       340,
       226,
       {{10, 64, 138, 166}, {138, 64, 330, 172}}},
      // Taller than the area: centred across, 254.5 truncated.
      {"portrait", {{0, 0, 1080, 1920}}, 617, 202, {{254, 10, 362, 202}}},
  };
  // First case: 404 less 10 on each side leaves 384 pixels for 3840, a scale of 1:10. The primary
  // therefore spans 10 to 10 + 192 = 202 across, and its 1080 rows become 172 − 64 = 108.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MonitorSelection selection{};
    MonitorDialogModel model(MakeMonitorTable(c.monitors), selection);
    model.Layout(c.width, c.height);
    ASSERT_TRUE(model.laid_out());
    for (size_t i = 0; i < c.drawn.size(); ++i) EXPECT_EQ(model.Drawn(int(i)), c.drawn[i]) << i;
    // Asking for the monitor one past the last gives an empty rectangle, not stale data.
    EXPECT_EQ(model.Drawn(int(c.drawn.size())), MonitorRect{});
  }
}

TEST(MonitorDialogLayout, FullScreenFrameEnclosesTheChosenDrawings) {
  MonitorSelection selection = Select({0, 1});
  MonitorDialogModel model(MakeMonitorTable({kLeftOf, kPrimary, kRightOf}), selection);
  // Three monitors, with the first two chosen. The frame spans from the left monitor's left edge
  // to the primary's right edge and takes the taller primary's top and bottom.
  model.Layout(617, 294);
  const MonitorRect frame = model.DrawnFullScreen();
  EXPECT_EQ(frame.left, model.Drawn(0).left);
  EXPECT_EQ(frame.right, model.Drawn(1).right);
  EXPECT_EQ(frame.top, model.Drawn(1).top);
  EXPECT_EQ(frame.bottom, model.Drawn(1).bottom);
  EXPECT_LT(frame.right, model.Drawn(2).right);
}

// Nothing fits, nothing is drawn, and no click or paint goes wrong.
TEST(MonitorDialogLayout, OddInputDrawsNothingAndTakesNoClicks) {
  struct Case {
    const char* name;
    std::vector<MonitorRect> monitors;
    int width, height;
  } cases[] = {
      {"no monitors", {}, 617, 294},
      {"monitor of no size at the origin", {{0, 0, 0, 0}}, 617, 294},
      {"area no wider than the margins", {kPrimary}, 20, 294},
      {"area no taller than the margins", {kPrimary}, 617, 10},
      {"area of no size", {kPrimary}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MonitorSelection selection = Select({0});
    MonitorDialogModel model(MakeMonitorTable(c.monitors), selection);
    model.Layout(c.width, c.height);
    EXPECT_FALSE(model.laid_out());
    EXPECT_EQ(model.Drawn(0), MonitorRect{});
    // A click at the middle of the area is refused because nothing is laid out.
    EXPECT_FALSE(model.Click(c.width / 2, c.height / 2, false));
    Surface surface = Surface::Create(40, 30);
    model.Paint(surface, MakeRgb(1, 2, 3));
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(surface.At(x, y), MakeRgb(1, 2, 3));
    Surface none;
    // A default Surface has no pixels. Painting into it must return without touching anything.
    model.Paint(none);
  }
}

TEST(MonitorDialogLayout, ExtremeCoordinatesDoNotOverflow) {
  MonitorSelection selection = Select({0, 1});
  // Opposite corners of the int range and a reversed rectangle. The test passes when layout, paint
  // and clicks finish; nothing else is checked.
  MonitorDialogModel model(
      MakeMonitorTable({{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, 0, INT_MIN, 5}}),
      selection);
  model.Layout(617, 294);
  Surface surface = Surface::Create(617, 294);
  model.Paint(surface);
  model.Click(300, 150, true);
  model.Click(-5, 100000, false);
}

class MonitorClick : public testing::Test {
 protected:
  // The model is built from the selection member. That member is declared before the model, so it
  // is initialised first. The clicks change it directly, as the tests below show.
  MonitorClick() : model(MakeMonitorTable({kPrimary, kRightOf, kLeftOf}), selection) {
    model.Layout(617, 294);
  }
  void ClickIn(int i, bool shift, bool changes) {
    const MonitorRect d = model.Drawn(i);
    // Clicks the middle of the drawn rectangle. The expectation is whether the selection changed.
    EXPECT_EQ(model.Click((d.left + d.right) / 2, (d.top + d.bottom) / 2, shift), changes);
  }
  // Flag 7 lies past the three-monitor table, so the tests can see what a click does to a stale
  // flag.
  MonitorSelection selection = Select({0, 1, 7});
  MonitorDialogModel model;
};

TEST_F(MonitorClick, PlainClickLeavesOnlyThatMonitor) {
  ClickIn(2, false, true);
  // A plain click replaces the whole selection, including the stale flag 7. Clicking the same
  // monitor again changes nothing and returns false.
  EXPECT_EQ(selection, Select({2}));
  ClickIn(2, false, false);
}

TEST_F(MonitorClick, ShiftClickToggles) {
  ClickIn(1, true, true);
  // A shift click flips only the clicked flag and leaves the stale flag 7 alone.
  EXPECT_EQ(selection, Select({0, 7}));
  ClickIn(2, true, true);
  EXPECT_EQ(selection, Select({0, 2, 7}));
}

TEST_F(MonitorClick, OutlinesAndOutsideBelongToNoMonitor) {
  const MonitorRect d = model.Drawn(0);
  const int mid_y = (d.top + d.bottom) / 2;
  // The outline columns d.left and d.right belong to no monitor, and neither does the top row.
  for (int x : {d.left, d.right, -1, 10000}) EXPECT_FALSE(model.Click(x, mid_y, false)) << x;
  EXPECT_FALSE(model.Click((d.left + d.right) / 2, d.top, false));
  EXPECT_FALSE(model.Click(5, 5, false));  // the margin
  EXPECT_EQ(selection, Select({0, 1, 7}));
}

TEST_F(MonitorClick, CancelRestoresTheSelection) {
  ClickIn(2, false, true);
  ClickIn(0, true, true);
  // Cancel puts back the selection the model was given when it was built, after both a plain click
  // and a shift click.
  model.Cancel();
  EXPECT_EQ(selection, Select({0, 1, 7}));
}

// Two monitors side by side in 404 x 226: drawn at (10,64)-(202,172) and (202,64)-(394,172).
class MonitorPaint : public testing::Test {
 protected:
  static constexpr Rgb kBack = MakeRgb(240, 240, 240), kWhite = MakeRgb(255, 255, 255),
                       kCyan = MakeRgb(0, 255, 255), kRed = MakeRgb(255, 0, 0),
                       kBlack = MakeRgb(0, 0, 0);
  // The selection is taken by value, so each call paints with its own copy and the caller's flags
  // are never changed.
  Surface Paint(MonitorSelection selection) {
    MonitorDialogModel model(MakeMonitorTable({kPrimary, kRightOf}), selection);
    model.Layout(404, 226);
    Surface surface = Surface::Create(404, 226);
    model.Paint(surface, kBack);
    return surface;
  }
  // Scans the half-open box [x0, x1) × [y0, y1) for any pixel of the colour.
  static bool Any(const Surface& s, int x0, int y0, int x1, int y1, Rgb colour) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (s.At(x, y) == colour) return true;
    return false;
  }
};

TEST_F(MonitorPaint, ChosenMonitorCyanOthersWhiteFramedInRed) {
  const Surface s = Paint(Select({1}));
  EXPECT_EQ(s.At(5, 5), kBack);
  EXPECT_EQ(s.At(190, 160), kWhite);
  EXPECT_EQ(s.At(380, 160), kCyan);
  // One-pixel black outline on the first and last column of the unchosen monitor.
  EXPECT_EQ(s.At(10, 120), kBlack);
  EXPECT_EQ(s.At(11, 120), kWhite);
  EXPECT_EQ(s.At(10, 63), kBack);
  // Row 171 is the outline and row 172 is background, so a drawn bottom of 172 is one past the
  // last painted row.
  EXPECT_EQ(s.At(10, 171), kBlack);
  EXPECT_EQ(s.At(10, 172), kBack);
  // The red band is five pixels centred on the outline: columns 200..204 and 391..395, rows
  // 62..66 and 169..173.
  struct Probe {
    int x, y;
    Rgb colour;
  } probes[] = {{199, 120, kWhite}, {200, 120, kRed}, {204, 120, kRed},  {205, 120, kCyan},
                {390, 120, kCyan},  {391, 120, kRed}, {395, 120, kRed},  {396, 120, kBack},
                {300, 61, kBack},   {300, 62, kRed},  {300, 66, kRed},   {300, 168, kCyan},
                {300, 169, kRed},   {300, 173, kRed}, {300, 174, kBack}, {200, 62, kRed},
                {395, 173, kRed}};
  // The chosen monitor's outline sits at columns 202 and 393 and rows 64 and 171. Each band is
  // that line plus or minus two, for example 202 gives 200..204.
  for (const Probe& p : probes) EXPECT_EQ(s.At(p.x, p.y), p.colour) << p.x << "," << p.y;
  // The names and numbers are written in black inside each monitor.
  EXPECT_TRUE(Any(s, 20, 74, 200, 130, kBlack));
  EXPECT_TRUE(Any(s, 212, 74, 390, 130, kBlack));
}

TEST_F(MonitorPaint, NothingChosenFramesNothing) {
  const Surface s = Paint(Select({}));
  EXPECT_FALSE(Any(s, 0, 0, 404, 226, kRed));
  EXPECT_FALSE(Any(s, 0, 0, 404, 226, kCyan));
  EXPECT_EQ(s.At(380, 160), kWhite);
}

TEST_F(MonitorPaint, BothChosenFrameSurroundsBoth) {
  const Surface s = Paint(Select({0, 1}));
  EXPECT_EQ(s.At(10, 120), kRed);
  EXPECT_EQ(s.At(393, 120), kRed);
  // Column 202 is where the two drawings meet. It stays black because the frame surrounds only the
  // union of the chosen monitors.
  EXPECT_EQ(s.At(202, 120), kBlack);  // the shared edge is an outline, not part of the frame
  EXPECT_EQ(s.At(190, 160), kCyan);
}

// --- The dialog ---

TEST(MonitorDesktop, TableFollowsTheScreens) {
  // With no screens the table holds one 1920 × 1080 monitor at the origin. Otherwise it has one
  // entry per screen, capped at MonitorTable::kMax.
  const MonitorTable table = EnumerateMonitors();
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) {
    EXPECT_EQ(table.count, 1);
    EXPECT_EQ(table.rects[0], (MonitorRect{0, 0, 1920, 1080}));
    return;
  }
  ASSERT_EQ(table.count, std::min<int>(int(screens.size()), MonitorTable::kMax));
  const QRect g = screens[0]->geometry();
  EXPECT_EQ(table.rects[0], (MonitorRect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()}));
  EXPECT_EQ(MonitorOfWidget(nullptr), table.rects[0]);
  QWidget widget;
  // MonitorOfWidget gives the first monitor both for null and for a widget that has never been
  // shown.
  EXPECT_EQ(MonitorOfWidget(&widget), table.rects[0]);
}

class MonitorDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    // The test is skipped under a bare QGuiApplication or QCoreApplication, because the dialogs
    // need widgets.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
      GTEST_SKIP() << "dialogs need a QApplication";
  }
  const MonitorTable table = MakeMonitorTable({kPrimary, kRightOf});
  MonitorSelection selection = Select({0});
};

void ClickMonitor(MonitorDialog& dialog, int i, Qt::KeyboardModifiers modifiers) {
  // The model's drawn coordinates are the map widget's own coordinates, so the middle of a drawing
  // can be clicked there directly.
  const MonitorRect d = dialog.model().Drawn(i);
  QTest::mouseClick(dialog.map(), Qt::LeftButton, modifiers,
                    QPoint((d.left + d.right) / 2, (d.top + d.bottom) / 2));
}

TEST_F(MonitorDialogTest, ShowsTheMonitorsAndTheInstructions) {
  MonitorDialog dialog(nullptr, table, selection);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Full Screen Monitor Setting");
  // 617 × 294 is the map size that the model tests above lay out into.
  EXPECT_EQ(dialog.map()->size(), QSize(617, 294));
  EXPECT_TRUE(dialog.model().laid_out());
  EXPECT_EQ(dialog.ok_button()->text(), "OK");
  EXPECT_EQ(dialog.cancel_button()->text(), "CANCEL");
  bool found = false;
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    found |= label->text() ==
             "Click on the display you wish to use for full-screen viewing.\n"
             "To select multiple displays, hold down the Shift key while clicking.\n"
             "The area surrounded by a red frame will be the full-screen display area.";
  EXPECT_TRUE(found);
  QImage shot = dialog.map()->grab().toImage();
  const MonitorRect d = dialog.model().Drawn(0);
  // A point 8 pixels in from the drawn corner lies inside the chosen monitor but clear of the red
  // band around it.
  EXPECT_EQ(shot.pixelColor(d.right - 8, d.bottom - 8), QColor(0, 255, 255));
}

TEST_F(MonitorDialogTest, EnterDoesNotClose) {
  MonitorDialog dialog(nullptr, table, selection);
  dialog.show();
  for (QWidget* focus :
       {static_cast<QWidget*>(&dialog), static_cast<QWidget*>(dialog.ok_button()),
        static_cast<QWidget*>(dialog.cancel_button()), static_cast<QWidget*>(dialog.map())}) {
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Return);
    // Keypad Enter is sent separately from Return. Neither key may close the dialog, whichever
    // widget has the focus.
    QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(dialog.isVisible()) << focus->metaObject()->className();
  }
  EXPECT_EQ(selection, Select({0}));
}

TEST_F(MonitorDialogTest, OkKeepsTheClickedChoice) {
  MonitorDialog dialog(nullptr, table, selection);
  dialog.show();
  ClickMonitor(dialog, 1, Qt::ShiftModifier);
  EXPECT_EQ(selection, Select({0, 1}));
  ClickMonitor(dialog, 1, Qt::NoModifier);
  EXPECT_EQ(selection, Select({1}));
  QTest::mouseClick(dialog.map(), Qt::RightButton, Qt::NoModifier,
                    QPoint(dialog.model().Drawn(0).left + 5, dialog.model().Drawn(0).top + 5));
  // The right click lands inside monitor 0, which is not chosen, and still changes nothing.
  EXPECT_EQ(selection, Select({1}));  // only the left button chooses
  dialog.ok_button()->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(selection, Select({1}));
}

TEST_F(MonitorDialogTest, EveryOtherWayOutRestoresTheChoice) {
  const std::pair<const char*, std::function<void(MonitorDialog&)>> ways[] = {
      {"CANCEL", [](MonitorDialog& d) { d.cancel_button()->click(); }},
      {"Escape", [](MonitorDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
      {"close", [](MonitorDialog& d) { d.close(); }},
  };
  for (const auto& [name, leave] : ways) {
    SCOPED_TRACE(name);
    selection = Select({0});
    MonitorDialog dialog(nullptr, table, selection);
    dialog.show();
    ClickMonitor(dialog, 1, Qt::NoModifier);
    ASSERT_EQ(selection, Select({1}));
    leave(dialog);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Every way out rejects the dialog and puts back the selection it was opened with.
    EXPECT_EQ(selection, Select({0}));
  }
}

TEST_F(MonitorDialogTest, RunTellsWhetherOkWasPressed) {
  for (const char* button : {"OK", "CANCEL"}) {
    SCOPED_TRACE(button);
    selection = Select({});
    // RunMonitorDialog blocks in a modal loop. This zero-delay timer runs inside that loop, finds
    // the dialog, chooses monitor 1 and presses the button.
    QTimer::singleShot(0, [button] {
      auto* dialog = dynamic_cast<MonitorDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      ClickMonitor(*dialog, 1, Qt::NoModifier);
      (std::string(button) == "OK" ? dialog->ok_button() : dialog->cancel_button())->click();
    });
    const bool ok = RunMonitorDialog(nullptr, table, selection);
    EXPECT_EQ(ok, std::string(button) == "OK");
    // Only OK keeps the clicked monitor. Cancel leaves the selection as it was before the dialog
    // opened, with nothing chosen.
    EXPECT_EQ(selection, ok ? Select({1}) : Select({}));
  }
}

}  // namespace
}  // namespace tavora
