// The undo history's bounds: the oldest steps go once the history holds too many steps or too
// much memory, the newest always stays, the steps kept still undo and redo, and a closed drawing
// keeps no history.

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/application.h"
#include "cad/document.h"
#include "cad/selection.h"
#include "cad/undo_journal.h"

namespace duvra::cad {
namespace {

constexpr std::size_t kNoBound = std::numeric_limits<std::size_t>::max();

// A drawing of 200 lines; step k colours every line k.
struct ColouredLines {
  explicit ColouredLines(Document& document) : doc(document) {
    for (int i = 0; i < 200; ++i)
      lines.push_back(&doc.ModelSpace().AddLine({i * 1.0, 0, 0}, {i * 1.0, 5, 0}));
  }
  void Colour(int colour) {
    doc.Journal().BeginStep("colour " + std::to_string(colour));
    for (Line* line : lines) line->SetColor(colour);
    doc.Journal().EndStep();
  }
  bool AllColoured(int colour) const {
    for (const Line* line : lines)
      if (line->Color() != colour) return false;
    return true;
  }
  Document& doc;
  std::vector<Line*> lines;
};

TEST(UndoLimits, TheOldestStepsGoPastTheStepBoundAndTheOthersStillUndoAndRedo) {
  Document doc;
  ColouredLines town(doc);
  UndoJournal& journal = doc.Journal();
  journal.SetLimits({.steps = 3, .bytes = kNoBound});
  for (int colour = 1; colour <= 5; ++colour) town.Colour(colour);
  EXPECT_EQ(journal.StepCount(), 3u);
  EXPECT_EQ(journal.DroppedSteps(), 2u);
  EXPECT_EQ(journal.UndoName(), "colour 5");
  for (int colour = 4; colour >= 2; --colour) {
    ASSERT_TRUE(journal.Undo());
    EXPECT_TRUE(town.AllColoured(colour)) << colour;
  }
  EXPECT_FALSE(journal.Undo());  // "colour 2" and "colour 1" were dropped
  EXPECT_TRUE(town.AllColoured(2));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(journal.Redo());
  EXPECT_TRUE(town.AllColoured(5));
  EXPECT_EQ(journal.StepCount(), 3u);
}

TEST(UndoLimits, TheMemoryBoundCountsEachStepAndKeepsTheNewestHoweverLarge) {
  Document doc;
  ColouredLines town(doc);
  UndoJournal& journal = doc.Journal();
  town.Colour(1);
  const std::size_t oneStep = journal.HeldBytes();
  // Each step keeps the earlier colour of 200 lines: well above the lists' bare size.
  EXPECT_GT(oneStep, 200 * sizeof(std::int16_t));
  town.Colour(2);
  EXPECT_EQ(journal.HeldBytes(), 2 * oneStep);

  // Room for two such steps and a half: the third step drops the first.
  journal.SetLimits({.steps = 100, .bytes = oneStep * 5 / 2});
  town.Colour(3);
  EXPECT_EQ(journal.StepCount(), 2u);
  EXPECT_EQ(journal.HeldBytes(), 2 * oneStep);
  EXPECT_EQ(journal.DroppedSteps(), 1u);

  // Room for less than one step: the newest stays alone and can still be undone.
  journal.SetLimits({.steps = 100, .bytes = 1});
  EXPECT_EQ(journal.StepCount(), 1u);
  town.Colour(4);
  EXPECT_EQ(journal.StepCount(), 1u);
  EXPECT_EQ(journal.DroppedSteps(), 3u);
  ASSERT_TRUE(journal.Undo());
  EXPECT_TRUE(town.AllColoured(3));
  EXPECT_FALSE(journal.Undo());
}

TEST(UndoLimits, ClosingADrawingDropsItsHistory) {
  Application application;
  Document& doc = application.Documents().Add();
  ColouredLines town(doc);
  town.Colour(1);
  town.Colour(2);
  ASSERT_GT(doc.Journal().HeldBytes(), 0u);
  application.Documents().Close(doc);
  EXPECT_EQ(doc.Journal().StepCount(), 0u);
  EXPECT_EQ(doc.Journal().HeldBytes(), 0u);
}

// As a command that marks every line run again and again does: each step erases the marks of
// the step before (inserts, and a text), makes new ones and erases a line.
struct RepeatedMarks {
  explicit RepeatedMarks(Document& document, int inserts = 10)
      : doc(document), insertsPerRun(inserts) {
    doc.Blocks().Add({0, 0, 0}, "MARK").AddLine({0, 0, 0}, {1, 0, 0});
    for (int i = 0; i < 20; ++i)
      lines.push_back(&doc.ModelSpace().AddLine({i * 1.0, 0, 0}, {i * 1.0, 5, 0}));
  }
  void Run() {
    doc.Journal().BeginStep("marks");
    for (Entity* mark : marks) mark->Erase();
    marks.clear();
    for (int i = 0; i < insertsPerRun; ++i) {
      marks.push_back(&doc.ModelSpace().InsertBlock({i * 0.05, 2, 0}, "MARK", 1, 1, 1, 0));
      handles.push_back(marks.back()->Handle());
    }
    marks.push_back(&doc.ModelSpace().AddText("mark", {0, 9, 0}, 1));
    handles.push_back(marks.back()->Handle());
    if (!lines.empty()) {
      lineHandles.push_back(lines.back()->Handle());
      lines.back()->Erase();
      lines.pop_back();
    }
    doc.Journal().EndStep();
  }
  // The marks ever made that the drawing still holds, live or erased.
  std::size_t MarksHeld() const {
    std::size_t held = 0;
    for (HandleId handle : handles) held += doc.ObjectFromHandle(handle) != nullptr ? 1 : 0;
    return held;
  }
  Document& doc;
  int insertsPerRun;
  std::vector<Line*> lines;
  std::vector<Entity*> marks;
  std::vector<HandleId> handles, lineHandles;
};

// An entity erased by a step that the bounds dropped can come back no more: it is destroyed (its
// handle finds nothing), unless a selection set still lists it; lines stay, as the drawing session
// keeps them by number. The steps kept still undo and redo.
TEST(UndoLimits, EntitiesNoStepCanBringBackAreDestroyed) {
  Document doc;
  RepeatedMarks town(doc);
  constexpr std::size_t kMarks = 11;  // per step
  doc.Journal().SetLimits({.steps = 3, .bytes = kNoBound});
  for (int run = 0; run < 12; ++run) town.Run();
  // The live marks and those erased by the three steps kept.
  EXPECT_EQ(town.MarksHeld(), 4 * kMarks);
  for (HandleId line : town.lineHandles) EXPECT_NE(doc.ObjectFromHandle(line), nullptr);

  // A set that lists the marks about to be erased keeps them while it lists them.
  SelectionSet& set = doc.SelectionSets().Add("kept");
  set.SelectAll({{0, "INSERT"}});
  ASSERT_EQ(set.Count(), 10u);
  for (int run = 0; run < 4; ++run) town.Run();
  EXPECT_EQ(town.MarksHeld(), 4 * kMarks + 10);
  EXPECT_TRUE(set.Item(0).IsErased());
  EXPECT_THROW(set.Item(0).Layer(), Error);
  set.Delete();
  town.Run();
  EXPECT_EQ(town.MarksHeld(), 4 * kMarks);

  // The drawing's lists and indexes no longer know the destroyed ones.
  EXPECT_EQ(doc.ModelSpace().Count(), town.lines.size() + kMarks);
  EXPECT_EQ(doc.InsertsInSpaces(doc.Blocks().Item("MARK")).size(), 10u);
  SelectionSet& window = doc.SelectionSets().Add("window");
  window.Select(SelectMode::kCrossing, {-1, -1, 0}, {30, 30, 0});
  EXPECT_EQ(window.Count(), town.lines.size() + kMarks);
  SelectionSet& inserts = doc.SelectionSets().Add("inserts");
  inserts.SelectAll({{0, "INSERT"}});
  EXPECT_EQ(inserts.Count(), 10u);
  // Undone, the three steps kept bring back the marks they erased, and redone take them again.
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(doc.Journal().Undo());
  EXPECT_FALSE(doc.Journal().Undo());
  EXPECT_EQ(doc.ModelSpace().Count(), town.lines.size() + 3 + kMarks);
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(doc.Journal().Redo());
  EXPECT_EQ(doc.ModelSpace().Count(), town.lines.size() + kMarks);
  EXPECT_EQ(town.MarksHeld(), 4 * kMarks);
}

// Destroyed before the plan index drops their stale entries, and while it repacks: the index
// still finds what is live.
TEST(UndoLimits, DestroyedEntitiesLeaveThePlanIndex) {
  Document doc;
  RepeatedMarks town(doc, 300);
  doc.Journal().SetLimits({.steps = 1, .bytes = kNoBound});
  for (int run = 0; run < 8; ++run) {
    town.Run();
    EXPECT_EQ(town.MarksHeld(), run == 0 ? 301u : 2 * 301u) << run;
    SelectionSet& window = doc.SelectionSets().Add("window " + std::to_string(run));
    window.Select(SelectMode::kCrossing, {-1, -1, 0}, {30, 30, 0}, {{0, "INSERT"}});
    EXPECT_EQ(window.Count(), 300u) << run;
    window.Delete();
  }
}

}  // namespace
}  // namespace duvra::cad
