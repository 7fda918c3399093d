// The designer's keys, mouse and edit panel driven through its window (offscreen) on a solved
// chain: each key's change of state, and exactly one redesign where an edit asks for one.

#include <QLineEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <filesystem>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "panel/panel_network.h"
#include "panel_test_support/panel_button_fixture.h"
#include "profile/designer/qt/designer_window.h"
#include "profile/designer/qt/edit_panel.h"
#include "profile/designer/qt/search_panel.h"
#include "profile/designer/qt/sheet_panel.h"

namespace duvra::profile::designer {
namespace {

using panel::Control;

// Sends synthetic keys, clicks and drags to a real designer window and compares the designer
// state, the session's lines and the redesign count before and after. Setup goes the way of a
// user: a chain drawing, the design criteria, then the panel's GetData, Solve and View, after
// which the open window is looked up among the application's widgets. The tests reach the
// designer, the edits and the panels through that window, while the solved network and results sit
// in the session that both sides share. Key events are handled before the sending call returns, so
// most checks follow at once; window activation and tooltips are waited for.
class DesignerKeysTest : public panel::testing::PanelButtonFixture {
 public:
  // The order matters: the criteria go into the active document that Start and the drawing
  // provide, GetData and Solve fill the network and results, and View opens the window on them. If
  // the closing assertion fails, gtest skips the test body but still runs TearDown.
  void SetUp() override {
    // The process id keeps test processes running side by side apart. Tests within one process
    // share the path, so the file is removed both here and in TearDown.
    settingsFile = std::filesystem::temp_directory_path() /
                   ("duvra-designer-keys-" + std::to_string(::getpid()) + ".cfg");
    std::filesystem::remove(settingsFile);
    // A constant clock gives the same time in each run to whatever reads it through the drawing
    // session.
    session.drawing.clock = [] { return std::chrono::system_clock::from_time_t(1797090200); };
    panel::testing::AddChainDrawing(session.cad, 8);
    Start();
    panel::testing::SetDesignCriteria(session.cad.ActiveDocument());
    Click(Control::GetData);
    Click(Control::Solve);
    // Set before View, so that the window opens with the test's own settings path in the session.
    session.panel.settingsPath = settingsFile.string();
    Click(Control::View);
    // The cast gives null for other kinds of top-level widget, and the visibility check passes
    // over a designer window that is hidden but not yet deleted.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<DesignerWindow*>(w); d != nullptr && d->isVisible()) window = d;
    }
    ASSERT_NE(window, nullptr);
  }
  // The pointer is null when SetUp found no window. Hiding sends no close event, so the " Setdata
  // to Plan" question, which a test that closes the window has to answer, does not come up here.
  void TearDown() override {
    if (window != nullptr) window->hide();
    std::filesystem::remove(settingsFile);
  }

  // The window active, the smallest pipe only and 2 m3/s added at the current line (as its
  // accumulated total and in its design flow): every redesign from it raises a "Q/Qf" box.
  void ActivateWithTheCurrentLineOverCapacity() {
    window->activateWindow();
    // A fatal assertion leaves just this helper, not the calling test, which is why callers wrap
    // the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    session.network.diameterCount = 1;
    engine::LineResult& result =
        session.engine.results[static_cast<size_t>(window->edits().CurrentLine())];
    // Flows in the results are in litres per second: 2000 is the 2 m3/s named above. Both fields
    // are set so that the accumulated total and the design flow agree.
    result.qAddTotal = result.qDesign = 2000.0f;
  }

  // Looked up anew at each call, so after a change of selection it gives another line. It returns
  // a reference into the session's network, which lets a test write to the line as well as read
  // it.
  model::SewerLine& Current() {
    return session.network.sewerLines[static_cast<size_t>(window->edits().CurrentLine())];
  }

  std::filesystem::path settingsFile;
  // Not owned by the fixture. A test that closes the window must look it up again before using it.
  DesignerWindow* window = nullptr;
};

// The cases run in order on one window and build on each other: the step of 5 set by the first is
// the distance of the two pans, and "D again" needs the D set by the case before it. Inserting or
// moving a case can change what later ones should expect.
TEST_F(DesignerKeysTest, KeyMapChangesTheStateAndRedesignsOnlyForEdits) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // Runs before the state and the redesign count are recorded, so its own changes do not count
    // as an effect of the key. Null means no preparation.
    std::function<void(DesignerKeysTest&)> before;
    // Gets the state as it was before the key. Null leaves the redesign count as the sole check.
    std::function<void(DesignerKeysTest&, const DesignerState&)> check;
    // How many redesigns this one key adds, not a running total.
    int redesigns;
  };
  const std::vector<Case> cases = {
      {"digit 5 sets the step", Qt::Key_5, Qt::NoModifier, nullptr,
       [](DesignerKeysTest& f, const DesignerState& s) {
         EXPECT_EQ(f.window->designer().state.editStep, 5);
         EXPECT_EQ(f.window->stepValue()->text(), "5");
         (void)s;
       },
       0},
      {"Up pans by the step", Qt::Key_Up, Qt::NoModifier, nullptr,
       [](DesignerKeysTest& f, const DesignerState& s) {
         // The pan is the view's top left corner in drawing units, with y upward. A smaller panY
         // moves the drawing up on the screen, as a smaller panX in the next case moves it right.
         EXPECT_DOUBLE_EQ(f.window->designer().state.panY, s.panY - 5);
       },
       0},
      {"Right pans by the step", Qt::Key_Right, Qt::NoModifier, nullptr,
       [](DesignerKeysTest& f, const DesignerState& s) {
         EXPECT_DOUBLE_EQ(f.window->designer().state.panX, s.panX - 5);
       },
       0},
      {"keypad 7", Qt::Key_7, Qt::KeypadModifier, nullptr,
       [](DesignerKeysTest& f, const DesignerState&) {
         EXPECT_EQ(f.window->designer().state.editStep, 7);
       },
       0},
      {"0 is ten", Qt::Key_0, Qt::ShiftModifier, nullptr,
       [](DesignerKeysTest& f, const DesignerState&) {
         // Sent with Shift held, which must not hinder the digit.
         EXPECT_EQ(f.window->designer().state.editStep, 10);
       },
       0},
      {"Alt+H raises the table", Qt::Key_H, Qt::AltModifier, nullptr,
       [](DesignerKeysTest& f, const DesignerState& s) {
         const DesignerState& n = f.window->designer().state;
         EXPECT_EQ(n.tableStep, s.tableStep + 1);
       },
       0},
      {"Alt+T switches the profile type", Qt::Key_T, Qt::AltModifier, nullptr,
       [](DesignerKeysTest& f, const DesignerState&) {
         EXPECT_EQ(f.window->designer().state.profileType, 2);
         // A fixed value, not one relative to the step before: the switch of type sets the table
         // step anew, whatever Alt+H did in the previous case.
         EXPECT_EQ(f.window->designer().state.tableStep, -1);
       },
       0},
      {"Alt+R shows sheet references", Qt::Key_R, Qt::AltModifier, nullptr,
       [](DesignerKeysTest& f, const DesignerState&) {
         EXPECT_TRUE(f.window->designer().state.showSheetRefs);
       },
       0},
      {"R only redraws", Qt::Key_R, Qt::NoModifier, nullptr,
       [](DesignerKeysTest& f, const DesignerState& s) {
         // Alt+R has just turned the references on, so a plain R taken for Alt+R would show here
         // as a change.
         EXPECT_EQ(f.window->designer().state.showSheetRefs, s.showSheetRefs);
       },
       0},
      {"L switches the level mode", Qt::Key_L, Qt::NoModifier, nullptr,
       [](DesignerKeysTest& f, const DesignerState&) {
         EXPECT_EQ(f.window->designer().state.levelMode, 1);
       },
       0},
      {"Alt+I switches the hydraulic texts", Qt::Key_I, Qt::AltModifier, nullptr,
       [](DesignerKeysTest& f, const DesignerState& s) {
         EXPECT_NE(f.window->designer().state.showHydraulics, s.showHydraulics);
       },
       0},
      {"S marks SDF without a redesign", Qt::Key_S, Qt::NoModifier,
       [](DesignerKeysTest& f) { f.Current().status = ""; },
       [](DesignerKeysTest& f, const DesignerState&) {
         // The status was emptied first, so the leading letter can come from nowhere but the key.
         // With a letter already there, the key could remove it instead, as "D again" shows.
         EXPECT_EQ(f.Current().status.Text().substr(0, 1), "S");
       },
       0},
      {"D marks DDF without a redesign", Qt::Key_D, Qt::NoModifier,
       [](DesignerKeysTest& f) { f.Current().status = ""; },
       [](DesignerKeysTest& f, const DesignerState&) {
         EXPECT_EQ(f.Current().status.Text().substr(0, 1), "D");
       },
       0},
      {"D again removes it and redesigns", Qt::Key_D, Qt::NoModifier, nullptr,
       [](DesignerKeysTest& f, const DesignerState&) {
         // Setting the mark costs no redesign but removing it does, hence the count of 1 here
         // against 0 in the case before.
         EXPECT_FALSE(flags::Has(f.Current().status, U'D'));
       },
       1},
      {"F2 steps the diameter up", Qt::Key_F2, Qt::NoModifier, nullptr,
       [](DesignerKeysTest& f, const DesignerState&) {
         // The case before removed the D, so the flag found here was put there by F2.
         EXPECT_TRUE(flags::Has(f.Current().status, U'D'));
       },
       1},
      {"Alt+F2 steps it down", Qt::Key_F2, Qt::AltModifier, nullptr, nullptr, 1},
      {"F3 raises the slope", Qt::Key_F3, Qt::NoModifier, nullptr,
       [](DesignerKeysTest& f, const DesignerState&) {
         // After a step from the keyboard the fine and coarse bars must stand on the same value.
         EXPECT_EQ(f.window->edits().panel.slopeFine, f.window->edits().panel.slopeCoarse);
       },
       1},
      {"Shift+F4 lowers it finely", Qt::Key_F4, Qt::ShiftModifier, nullptr, nullptr, 1},
      {"F6 raises the cover", Qt::Key_F6, Qt::NoModifier, nullptr, nullptr, 1},
      {"Shift+F7 lowers it coarsely", Qt::Key_F7, Qt::ShiftModifier, nullptr, nullptr, 1},
      {"Ctrl+M means the slopes", Qt::Key_M, Qt::ControlModifier, nullptr, nullptr, 1},
      {"Ctrl+Shift+M is not Ctrl+M", Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier, nullptr,
       nullptr, 0},
      {"Esc does nothing", Qt::Key_Escape, Qt::NoModifier, nullptr,
       [](DesignerKeysTest& f, const DesignerState& s) {
         EXPECT_EQ(f.window->designer().state.selHigh, s.selHigh);
         EXPECT_DOUBLE_EQ(f.window->designer().state.panX, s.panX);
       },
       0},
      {"Tab selects the next line", Qt::Key_Tab, Qt::NoModifier, nullptr,
       [](DesignerKeysTest& f, const DesignerState& s) {
         EXPECT_NE(f.window->designer().state.selHigh, s.selHigh);
       },
       0},
      {"Shift+Tab goes back", Qt::Key_Backtab, Qt::ShiftModifier, nullptr,
       [](DesignerKeysTest& f, const DesignerState& s) {
         EXPECT_NE(f.window->designer().state.selHigh, s.selHigh);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before) c.before(*this);
    // A copy on purpose: a reference would follow the key's changes and the comparisons would set
    // the new state against itself.
    const DesignerState before = window->designer().state;
    const int redesigns = window->edits().RedesignCount();
    QTest::keyClick(window->view(), static_cast<Qt::Key>(c.key), c.modifiers);
    if (c.check) c.check(*this, before);
    EXPECT_EQ(window->edits().RedesignCount() - redesigns, c.redesigns);
  }
}

TEST_F(DesignerKeysTest, EditPanelControlsRedesignOnceAndShowTheLine) {
  EditPanel* panel = window->editPanel();
  ASSERT_NE(panel, nullptr);
  DesignEdits& edits = window->edits();
  // The boxes show the current line.
  EXPECT_EQ(panel->slopeBox()->text().toStdString(), edits.panel.slopeText);
  // Keeps the comparison above from passing on two empty texts.
  EXPECT_FALSE(panel->slopeBox()->text().isEmpty());

  int redesigns = edits.RedesignCount();
  QTest::mouseClick(panel->button(" Mean"), Qt::LeftButton);
  EXPECT_EQ(edits.RedesignCount(), ++redesigns);
  // A button hands the focus back to the view so that the designer's keys go on working. A widget
  // has no focus while its window is inactive, so that case is let through.
  EXPECT_TRUE(window->view()->hasFocus() || !window->isActiveWindow());

  panel->slopeBox()->setFocus();
  panel->slopeBox()->selectAll();
  QTest::keyClicks(panel->slopeBox(), "30");
  QTest::keyClick(panel->slopeBox(), Qt::Key_Return);
  EXPECT_EQ(edits.RedesignCount(), ++redesigns);
  // The box takes the slope in thousandths: 30 typed is 0.030. The engine rounds levels to 0.01 m,
  // which can shift the slope by 0.01 divided by the length, for example 0.0002 on a 50 m line;
  // the 1e-6 covers float rounding.
  EXPECT_NEAR(Current().slope, 0.030, 0.01 / Current().length + 1e-6);

  // A user's move of the coarse bar: one step, one redesign, the fine bar follows.
  const int value = panel->slopeCoarse()->value();
  // triggerAction goes the way of a user's step and emits actionTriggered, which a plain setValue
  // would not.
  panel->slopeCoarse()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(edits.RedesignCount(), ++redesigns);
  EXPECT_EQ(panel->slopeFine()->value(), value + 1);

  // "Opt" never does anything.
  QPushButton* opt = panel->button("Opt");
  ASSERT_NE(opt, nullptr);
  EXPECT_FALSE(opt->isEnabled());
}

// As a user types a slope: a click into the box, its text selected, the new value and one Enter,
// which applies it at once.
TEST_F(DesignerKeysTest, FirstEnterInTheSlopeBoxAppliesTheTypedSlope) {
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QLineEdit* box = window->editPanel()->slopeBox();
  DesignEdits& edits = window->edits();
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
  ASSERT_TRUE(box->hasFocus());
  // Selects the whole text so that the typed value replaces it instead of being inserted where the
  // click put the cursor.
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  const int redesigns = edits.RedesignCount();
  QTest::keyClicks(box, "12");
  QTest::keyClick(box, Qt::Key_Return);
  // One in total, counted from before the typing: neither the digits nor the Enter may add a
  // second.
  EXPECT_EQ(edits.RedesignCount(), redesigns + 1);
  EXPECT_NEAR(Current().slope, 0.012, 0.01 / Current().length + 1e-6);
  EXPECT_EQ(box->text().toStdString(), edits.panel.slopeText);
}

// A refused slope says why beside the box, where the user types (the main window's status bar,
// which says it too, may lie under the designer); the box shows the line's slope again.
TEST_F(DesignerKeysTest, RefusedSlopeSaysWhyBesideTheBox) {
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QLineEdit* box = window->editPanel()->slopeBox();
  // Taken once for the three cases, since a refused entry must leave the line's slope, and so this
  // text, as it was.
  const QString shown = box->text();
  struct Case {
    const char* typed;
    bool leave;  // leaves the box instead of pressing Enter
    const char* why;
  };
  // Two values that are numbers but outside the range, refused at Enter, and one that is no
  // number, refused when the focus leaves the box.
  for (const Case& c :
       {Case{"-5", false, "is out of range"}, Case{"9999", false, "is out of range"},
        Case{"abc", true, "is not a number"}}) {
    SCOPED_TRACE(c.typed);
    QToolTip::hideText();
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, c.typed);
    if (c.leave) {
      window->view()->setFocus();
    } else {
      QTest::keyClick(box, Qt::Key_Return);
    }
    EXPECT_EQ(box->text(), shown);
    // For the last case this gives: Slope "abc" is not a number. Since the typed text is part of
    // it, a tip left over from the case before cannot match.
    const QString why = QString("Slope \"%1\" %2").arg(c.typed, c.why);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible(); }, 2000));
    EXPECT_TRUE(QToolTip::text().startsWith(why)) << QToolTip::text().toStdString();
  }
  // The tooltip belongs to the whole application and would otherwise outlast this test.
  QToolTip::hideText();
}

// On a line over capacity a click into a box only starts the typing: it changes no value and
// raises no "Q/Qf" box that would take the focus and the Enter after the typing; the typed value
// and one Enter apply it.
TEST_F(DesignerKeysTest, ClickIntoABoxOfALineOverCapacityOnlyStartsTheTyping) {
  ASSERT_NO_FATAL_FAILURE(ActivateWithTheCurrentLineOverCapacity());
  int boxes = 0;
  // Called as a message comes up. Answering from here, with the very text shown, spares the test
  // from knowing beforehand how many lines will report or with what figures.
  ui.whileMessageShown = [&](std::string_view text) {
    // The report of lines over capacity, over their H/D limit or too slow.
    if (!text.starts_with("Q/Qf = ") && !text.starts_with("H/D = ") && !text.starts_with("V = "))
      return;
    ++boxes;
    ui.expectMessage(std::string(text), ui::MessageAnswer::Ok);
  };
  DesignEdits& edits = window->edits();
  struct Case {
    QLineEdit* box;
    const char* typed;
    // Reads the value from the line at the time of the call, so the same function serves before
    // and after the edit.
    std::function<float()> value;
    float expected;
  };
  const std::vector<Case> cases = {
      {window->editPanel()->slopeBox(), "12", [this] { return Current().slope; }, 0.012f},
      {window->editPanel()->coverBox(), "2.5", [this] { return Current().minCover; }, 2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Puts the focus outside the box first, so that the click in each case really brings it in.
    window->view()->setFocus();
    const float before = c.value();
    const int redesigns = edits.RedesignCount();
    boxes = 0;
    QTest::mouseClick(c.box, Qt::LeftButton, Qt::NoModifier, c.box->rect().center());
    ASSERT_TRUE(c.box->hasFocus());
    EXPECT_EQ(edits.RedesignCount(), redesigns);
    EXPECT_EQ(boxes, 0);
    // Exact equality of floats is right here: without a redesign the value must not have been
    // written at all.
    EXPECT_EQ(c.value(), before);
    QTest::keyClick(c.box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(c.box, c.typed);
    QTest::keyClick(c.box, Qt::Key_Return);
    EXPECT_EQ(edits.RedesignCount(), redesigns + 1);
    // The redesign may report further lines besides the current one, so the number of boxes has no
    // fixed upper bound here.
    EXPECT_GE(boxes, 1);
    EXPECT_NEAR(c.value(), c.expected, 0.01 / Current().length + 1e-6);
  }
  // The hook holds references to locals of this test, so it must go before they do.
  ui.whileMessageShown = nullptr;
}

// A line over capacity: the slope typed and Enter give one redesign and one "Q/Qf" box per line
// over capacity, though the box takes the focus from the slope box (the cover box alike).
TEST_F(DesignerKeysTest, OneEditOfALineOverCapacityGivesOneBox) {
  ASSERT_NO_FATAL_FAILURE(ActivateWithTheCurrentLineOverCapacity());
  std::vector<std::string> boxes;
  ui.whileMessageShown = [&](std::string_view text) {
    // The report of lines over capacity, over their H/D limit or too slow.
    if (!text.starts_with("Q/Qf = ") && !text.starts_with("H/D = ") && !text.starts_with("V = "))
      return;
    boxes.emplace_back(text);
    ui.expectMessage(std::string(text), ui::MessageAnswer::Ok);
    // A line edit can report the end of editing at Enter and again when it loses the focus. This
    // window takes the focus while the edit from Enter is still being carried out, which is when a
    // second redesign could slip in.
    QWidget box;  // up as a message box is: active, with the focus
    box.show();
    box.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
    box.close();
    // Gives the activation back, as closing a message box would, so that the box under test can
    // receive the next keys.
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
  };
  DesignEdits& edits = window->edits();
  for (QLineEdit* box : {window->editPanel()->coverBox(), window->editPanel()->slopeBox()}) {
    SCOPED_TRACE(box == window->editPanel()->slopeBox() ? "slope box" : "cover box");
    box->setFocus();
    box->selectAll();
    boxes.clear();
    const int redesigns = edits.RedesignCount();
    QTest::keyClicks(box, box == window->editPanel()->slopeBox() ? "20" : "2.5");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(edits.RedesignCount(), redesigns + 1);
    // A box per line over capacity, none twice.
    std::set<std::string> lines;
    // Compares the texts from "Line#" onward, so two boxes for one line count as a repeat even if
    // their figures in front differ. A text without "Line#" makes substr throw, which fails the
    // test.
    for (const std::string& text : boxes)
      EXPECT_TRUE(lines.insert(text.substr(text.find("Line#"))).second) << text;
    // With no boxes the loop above would check nothing and still pass.
    EXPECT_FALSE(boxes.empty());
    // Leaving the box afterwards applies nothing again.
    window->view()->setFocus();
    EXPECT_EQ(edits.RedesignCount(), redesigns + 1);
  }
  ui.whileMessageShown = nullptr;
}

TEST_F(DesignerKeysTest, RightClickSelectsTheLineUnderThePointerAndDragPans) {
  Designer& d = window->designer();
  const DesignerState& s = d.state;
  ProfileView* view = window->view();
  const double ppu = view->PixelsPerUnit();
  // The middle of the band's lowest line.
  const std::int32_t low = s.band1Low > 0 ? s.band1Low : s.band2Low;
  // Bands and selection count in profile positions; the link at a position names the network line
  // drawn there, whose results and length are needed next.
  const std::int32_t line = session.engine.links[static_cast<size_t>(low)].profileLine;
  // The profile is drawn at 10 m to the unit, so half a line is its length over 20: a 60 m line
  // takes 6 units and its middle lies 3 beyond plotX.
  const double x = session.engine.results[static_cast<size_t>(line)].plotX +
                   session.network.sewerLines[static_cast<size_t>(line)].length / 20.0;
  // A height inside the band that is in use, in drawing units: 40 for the first band, 20 for the
  // second.
  const double y = s.band1Low > 0 ? 40.0 : 20.0;
  // From drawing units to pixels relative to the view's top left corner. Pixel rows count
  // downward, so y is subtracted from panY.
  const QPoint at(static_cast<int>((x - s.panX) * ppu), static_cast<int>((s.panY - y) * ppu));
  QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, at);
  EXPECT_EQ(s.selHigh, low);
  EXPECT_EQ(s.selLow, low);
  EXPECT_EQ(s.hitPosition, low);

  // Copies, because s refers to the live state that the drag is about to change.
  const double panX = s.panX;
  const double panY = s.panY;
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(100 + 35, 100 - 70));
  // The drawing follows the pointer: 35 pixels right and 70 up lower both pans by that many pixels
  // over the pixels per unit. No move event is sent, so the release alone must apply the whole
  // distance.
  EXPECT_NEAR(s.panX, panX - 35 / ppu, 1e-9);
  EXPECT_NEAR(s.panY, panY - 70 / ppu, 1e-9);
}

TEST_F(DesignerKeysTest, F8OpensTheSearchAndFindWalksTheFoundLines) {
  SearchPanel* panel = window->searchPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->isVisible());
  QTest::keyClick(window->view(), Qt::Key_F8);
  EXPECT_TRUE(panel->isVisible());
  panel->filter2Option(2)->click();  // "Length>"
  // Choosing a filter leaves its value box empty, ready for the typing.
  EXPECT_TRUE(panel->filter2Box()->text().isEmpty());
  QTest::keyClicks(panel->filter2Box(), "0");
  panel->button("Find")->click();
  // Length above 0 holds for each line of the chain, so the list must be as long as the network.
  EXPECT_EQ(panel->found()->count(), session.network.lineCount);
  EXPECT_EQ(panel->found()->currentRow(), 0);
  const std::int32_t first = EntryLine(window->search().list.front().text);
  // Find also selects its first hit in the designer, so list row and current line move together.
  EXPECT_EQ(window->edits().CurrentLine(), first);
  // Enter in the value box is Find Next.
  QTest::keyClick(panel->filter2Box(), Qt::Key_Return);
  EXPECT_EQ(panel->found()->currentRow(), 1);
  EXPECT_EQ(window->edits().CurrentLine(), EntryLine(window->search().list[1].text));
  panel->button("Close")->click();
  EXPECT_FALSE(panel->isVisible());
}

TEST_F(DesignerKeysTest, SheetFrameStoresItsSettingsAndLaysTheSheetsOut) {
  SheetPanel* panel = window->sheetPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->isVisible());
  window->button("Sheet")->click();
  EXPECT_TRUE(panel->isVisible());
  panel->customLength()->setFocus();
  panel->customLength()->selectAll();
  QTest::keyClicks(panel->customLength(), "12000");
  QTest::keyClick(panel->customLength(), Qt::Key_Return);
  // 12000 is cut to the largest length accepted, 8000. The custom value then becomes the text of
  // option 3, which is also checked.
  EXPECT_EQ(panel->customLength()->text(), "8000");
  EXPECT_EQ(panel->lengthOption(3)->text(), "8000");
  EXPECT_TRUE(panel->lengthOption(3)->isChecked());
  // The sheet length is stored in the rotation field of style row 26, whatever the field's name
  // suggests.
  EXPECT_EQ(session.settings.styleRows[26].rotation, 8000.0f);
  EXPECT_EQ(window->sheetList()->count(), session.engine.sheetCount);

  panel->monoSheet()->click();
  EXPECT_EQ(session.engine.sheetScale, 1.0);
  EXPECT_EQ(window->sheetList()->count(), session.engine.sheetCount);

  panel->button("Track")->click();
  EXPECT_TRUE(window->designer().state.trackMode);
  panel->button("Close")->click();
  EXPECT_FALSE(panel->isVisible());
}

// However tall the window, each caption of the sheet frame stands next to the box or list it
// names, the rows packed from the top.
TEST_F(DesignerKeysTest, SheetFrameCaptionsStandByTheirFields) {
  // Taller than the frame's rows need, so that spare height would show up as gaps between them.
  window->resize(760, 870);
  window->button("Sheet")->click();
  SheetPanel* panel = window->sheetPanel();
  // Positions are reliable once the window is exposed and its layout has been applied.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  const auto caption = [&](const QString& text) -> QWidget* {
    for (QLabel* label : panel->findChildren<QLabel*>()) {
      if (label->text() == text) return label;
    }
    // Records the failure and returns the panel, so that the pairs below hold usable pointers even
    // when a caption is missing.
    ADD_FAILURE() << "no caption " << text.toStdString();
    return panel;
  };
  struct Pair {
    QWidget* above;
    QWidget* below;
  };
  const Pair pairs[] = {
      {panel->monoSheet(), caption("Keyplan Scale")},
      {caption("Keyplan Scale"), panel->scaleList()},
      {caption("Keyplan Insertion Point"), caption("X=")},
      {caption("X="), panel->insertX()},
      {panel->insertX(), caption("PlanH")},
  };
  // Where a widget shows: a caption's text stands in the middle of its cell, as high as the
  // text.
  const auto shownTop = [](const QWidget* w) {
    // A label may be given a cell taller than its text, so its text edge is worked out from the
    // centre: a cell from 100 to 139 has its centre at 119, and with a text height of 16 the top
    // is 111 and the bottom 127. Other widgets fill their geometry.
    return qobject_cast<const QLabel*>(w) ? w->geometry().center().y() - w->sizeHint().height() / 2
                                          : w->geometry().top();
  };
  const auto shownBottom = [](const QWidget* w) {
    return qobject_cast<const QLabel*>(w) ? w->geometry().center().y() + w->sizeHint().height() / 2
                                          : w->geometry().bottom();
  };
  constexpr int kMostGap = 12;
  for (const Pair& p : pairs) {
    const int gap = shownTop(p.below) - shownBottom(p.above);
    // Below zero the two would overlap or stand in the wrong order; the upper limit catches rows
    // pulled apart.
    EXPECT_GE(gap, 0) << p.above->objectName().toStdString();
    EXPECT_LE(gap, kMostGap) << "between " << p.above->metaObject()->className() << " at "
                             << p.above->y() << " and " << p.below->metaObject()->className()
                             << " at " << p.below->y();
  }
}

// View on the open window keeps the order chosen and the edit step; the window opened after it
// was closed starts again with the lateral order.
TEST_F(DesignerKeysTest, ViewKeepsTheOpenWindowsOrderAndANewWindowShowsTheLateralOrder) {
  // Belongs to the first window, so it must not be used once that window is closed below.
  SheetPanel* panel = window->sheetPanel();
  // Lists the line drawn at each profile position, read afresh at each call, so two results can be
  // compared as whole orders.
  auto order = [&] {
    std::vector<std::int32_t> lines;
    for (const engine::LineLink& link : session.engine.links) lines.push_back(link.profileLine);
    return lines;
  };
  const std::vector<std::int32_t> lateral = order();
  window->button("Sheet")->click();
  panel->orderList()->setCurrentIndex(static_cast<int>(SheetOrder::Length));
  // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
  // signal is sent by hand to make the order take effect.
  emit panel->orderList()->activated(static_cast<int>(SheetOrder::Length));
  ASSERT_EQ(window->sheets().order, SheetOrder::Length);
  const std::vector<std::int32_t> length = order();
  QTest::keyClick(window->view(), Qt::Key_4);
  Click(Control::View);
  EXPECT_EQ(panel->orderList()->currentIndex(), static_cast<int>(SheetOrder::Length));
  EXPECT_EQ(order(), length);
  EXPECT_EQ(window->stepValue()->text(), "4");

  // Registered before the close, because the question is asked while close() is still running.
  ui.expectMessage(" Setdata to Plan", ui::MessageAnswer::No);
  window->close();
  // Carries out pending deferred deletions now instead of waiting for the event loop, so that a
  // closed window awaiting one is gone before View is pressed again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Click(Control::View);
  // Cleared so that the assertion below cannot pass on the old pointer.
  window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<DesignerWindow*>(w); d != nullptr && d->isVisible()) window = d;
  }
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->sheetPanel()->orderList()->currentIndex(),
            static_cast<int>(SheetOrder::LatName));
  EXPECT_EQ(order(), lateral);
  // Back to 1 from the 4 typed in the first window: the edit step lives with the window.
  EXPECT_EQ(window->stepValue()->text(), "1");
}

TEST_F(DesignerKeysTest, TrackDragMovesTheKeyPlanAndDrawsTheBlueLine) {
  SheetPanel* panel = window->sheetPanel();
  ProfileView* view = window->view();
  const DesignerState& s = window->designer().state;
  window->button("Sheet")->click();
  panel->button("Track")->click();
  ASSERT_TRUE(s.trackMode);
  // The start values are copied, since s keeps following the live state.
  const double keyPlanX = s.keyPlanX;
  const double keyPlanY = s.keyPlanY;
  const std::string insertX = s.keyPlanInsertX;
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
  // One drag uses the mode up; the next drag pans again.
  EXPECT_FALSE(s.trackMode);
  EXPECT_NE(s.keyPlanInsertX, insertX);
  EXPECT_EQ(panel->insertX()->text().toStdString(), s.keyPlanInsertX);
  EXPECT_NE(s.keyPlanX, keyPlanX) << "the key plan moved at the release";
  EXPECT_EQ(s.keyPlanY, keyPlanY) << "a level drag keeps its height";

  // Blue where the drag went; gone after the next (empty) pan drag, which leaves the view as is.
  auto blueOnTheDrag = [&] {
    const QImage image = view->grab().toImage();
    bool blue = false;
    // Looks at the midpoint of the drag, x 200 between 100 and 300, and two rows to either side of
    // y 100, so a line a pixel off is still found.
    for (int y = 98; y <= 102; ++y) {
      const QColor c = image.pixelColor(200, y);
      // Blue must exceed both other channels by more than 20. White, grey and black have equal
      // channels and fail, while a pure blue of 0, 0, 255 passes.
      blue = blue || (c.blue() > c.red() + 20 && c.blue() > c.green() + 20);
    }
    return blue;
  };
  EXPECT_TRUE(blueOnTheDrag());
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_FALSE(blueOnTheDrag());
}

}  // namespace
}  // namespace duvra::profile::designer
