// The scripted service driving small commands written the way the program's commands are.
#include "ui/testing/scripted_service.h"
#include "ui/service_feedback.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>

namespace duvra::ui::testing {
namespace {

// A pick with the retry convention of the forms: a cancelled pick asks "Please Enter Insertion
// Point" (OK/Cancel); OK asks again, Cancel gives up.
std::optional<Point> pickInsertionPoint(Service& ui) {
  // Leaves only with a point or on an answer other than OK, so a script must end in one of the
  // two.
  while (true) {
    if (std::optional<Point> point = ui.getPoint({"Enter Insertion point: ", {}, {}})) return point;
    if (ui.message("Please Enter Insertion Point", MessageButtons::OkCancel) != MessageAnswer::Ok)
      return std::nullopt;
  }
}

// A long command: status, progress, one Esc poll per item, the Esc convention plus "Cancel".
int sumItems(Service& ui, int count) {
  // The scope closes on both ways out, the early return after Esc and the normal end, which is why
  // the tests find a command depth of 0 in either case.
  CommandScope scope(ui);
  ui.acquireKeyboard();
  ui.status().setStatus("Adding");
  ui.progress().setProgressVisible(true);
  int sum = 0;
  for (int i = 1; i <= count; ++i) {
    // Polled before the item is added, so an Esc seen at item i leaves the sum of the items before
    // it.
    if (ui.cancelKeyPressed()) {
      ServiceFeedback feedback(ui);
      // The early return skips the "Ready" at the end of this function, so the status and the
      // progress bar are reset here.
      command::LeaveReady(feedback);
      // The log is set as a whole, so a line is added by writing the old text back with the new
      // line after it.
      ui.log().setLogText(ui.log().logText() + "Cancel\r\n");
      return sum;
    }
    sum += i;
    // Whole-number division: with 3 items the bar goes 33, 66, 100. A count of 0 never enters the
    // loop, so nothing is divided by zero.
    ui.progress().setProgressValue(i * 100 / count);
    ui.progress().setProgressText(std::to_string(i * 100 / count) + "%");
  }
  ui.status().setStatus("Ready");
  return sum;
}

TEST(ScriptedService, AnswersAPickAfterOneCancel) {
  ScriptedService ui;
  ui.expectPoint("Enter Insertion point: ", std::nullopt)
      .expectMessage("Please Enter Insertion Point", MessageAnswer::Ok)
      .expectPoint("Enter Insertion point: ", Point{1308.7, 949.9, 0});
  EXPECT_EQ(pickInsertionPoint(ui), (Point{1308.7, 949.9, 0}));
  EXPECT_TRUE(ui.scriptFinished());
  ASSERT_EQ(ui.interactions().size(), 3u);
  // A cancelled pick is recorded as an interaction with this text in place of a point.
  EXPECT_EQ(ui.interactions()[0].answer, "(cancelled)");
  EXPECT_EQ(ui.interactions()[1].buttons, MessageButtons::OkCancel);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Please Enter Insertion Point"});
}

TEST(ScriptedService, PickGivenUpOnCancel) {
  ScriptedService ui;
  ui.expectPoint("Enter Insertion point: ", std::nullopt)
      .expectMessage("Please Enter Insertion Point", MessageAnswer::Cancel);
  EXPECT_FALSE(pickInsertionPoint(ui).has_value());
}

TEST(ScriptedService, LongCommandRunsToTheEndWithoutEsc) {
  ScriptedService ui;
  EXPECT_EQ(sumItems(ui, 10), 55);
  // One poll for each of the 10 items.
  EXPECT_EQ(ui.pollCount(), 10);
  EXPECT_EQ(ui.acquireCount(), 1);
  EXPECT_EQ(ui.statusHistory(), (std::vector<std::string>{"Adding", "Ready"}));
  EXPECT_EQ(ui.progressValue(), 100);
  EXPECT_EQ(ui.progressText(), "100%");
  EXPECT_EQ(ui.commandDepth(), 0);
  EXPECT_TRUE(ui.logLines().empty());
}

TEST(ScriptedService, EscFollowsTheCancelConvention) {
  ScriptedService ui;
  // Polls are counted from 1: the first three return false and their items are added, and the
  // fourth stops the command before item 4, leaving 6.
  ui.pressEscapeAtPoll(4);
  EXPECT_EQ(sumItems(ui, 10), 1 + 2 + 3);
  EXPECT_EQ(ui.status(), "Ready");
  EXPECT_EQ(ui.progressValue(), 0);
  EXPECT_EQ(ui.progressText(), "");
  // The line ending "\r\n" written by the command is not part of the line.
  EXPECT_EQ(ui.logLines(), std::vector<std::string>{"Cancel"});
  EXPECT_EQ(ui.commandDepth(), 0);
}

TEST(ScriptedService, EscStaysLatchedUntilTheKeyboardIsAcquiredAgain) {
  ScriptedService ui;
  // Set for the second poll, so the first one still returns false.
  ui.pressEscapeAtPoll(2);
  EXPECT_FALSE(ui.cancelKeyPressed());
  EXPECT_TRUE(ui.cancelKeyPressed());
  EXPECT_TRUE(ui.cancelKeyPressed());
  ui.acquireKeyboard();
  EXPECT_FALSE(ui.cancelKeyPressed());
}

TEST(ScriptedService, UnforeseenInteractionsFailTheTest) {
  // The macro passes only if its block raises exactly one non-fatal failure containing the given
  // text. The block cannot use the test's local variables, so each one builds its own service,
  // which is also destroyed inside it.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedService ui;
        // Unscripted: the command still gets the default answer, No.
        EXPECT_EQ(ui.message(" Are You Sure ?", MessageButtons::YesNo, DefaultButton::Second),
                  MessageAnswer::No);
      },
      "unexpected message box \" Are You Sure ?\"");
  // The stray open dialog must not use up the scripted message: "Saved" still matches afterwards,
  // and the dialog remains the only failure.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedService ui;
        ui.expectMessage("Saved", MessageAnswer::Ok);
        EXPECT_FALSE(ui.openFileName({"Open", "Drawing|*.dxf", ""}).has_value());
        ui.message("Saved", MessageButtons::Ok, DefaultButton::First);
      },
      "unexpected open dialog");
  // Texts are compared exactly; one full stop more is a mismatch.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedService ui;
        ui.expectMessage("Done", MessageAnswer::Ok);
        ui.message("Done.", MessageButtons::Ok, DefaultButton::First);
      },
      "where the script expects \"Done\"");
  // OK is not a button of a Yes/No box, so the script is at fault and the command gets the box's
  // default answer, No.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedService ui;
        ui.expectMessage(" Overwrite ?", MessageAnswer::Ok);
        EXPECT_EQ(ui.message(" Overwrite ?", MessageButtons::YesNo, DefaultButton::Second),
                  MessageAnswer::No);
      },
      "the script answers OK");
  // Nothing is asked here: the failure comes as the service is destroyed with a step left over.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedService ui;
        ui.expectSaveFile("out.dxf");
      },
      "was never shown");
}

TEST(ScriptedService, FileAndInputAnswers) {
  ScriptedService ui;
  // The steps are used up in this order, whatever their kind; nullopt stands for a dismissed
  // dialog.
  ui.expectOpenFile("/tmp/a.cfg").expectSaveFile(std::nullopt).expectInput("Name", "MH1");
  EXPECT_EQ(ui.openFileName({"Open", "DUVRA File (*.cfg)|*.cfg", ""}), "/tmp/a.cfg");
  EXPECT_FALSE(ui.saveFileName({"Save As", "Duv File (*.cfg)|*.cfg", ""}).has_value());
  EXPECT_EQ(ui.inputText("Name", ""), "MH1");
  EXPECT_EQ(ui.interactions()[0].text, "Open");
}

}  // namespace
}  // namespace duvra::ui::testing
