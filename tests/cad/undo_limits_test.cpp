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

}  // namespace
}  // namespace duvra::cad
