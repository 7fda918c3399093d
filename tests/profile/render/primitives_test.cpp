/*
 * Checks how drawing primitives travel from the Plotter to their targets. The Plotter takes each
 * call with a mode, tidies its values and hands it to the screen, DXF or paper target, or drops
 * it; recording targets show what arrived. Targets that throw show which failures are retried,
 * passed on, reported or kept quiet. The last tests cover the screen list, which turns sheet
 * points into screen points and keeps the items for display. A target a test does not use may be
 * null.
 */
#include "profile/render/primitives.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine_context.h"
#include "engine/recording_services.h"
#include "profile/render/targets/recording.h"
#include "profile/render/targets/screen_list.h"
#include "support/geometry.h"

namespace duvra::profile::render {
namespace {

BlockPrimitive NamedBlock(PlotMode mode, const char* name) {
  BlockPrimitive block;
  block.mode = mode;
  block.name = name;
  return block;
}

struct ModeCase {
  // How many primitives of each kind the medium should receive when one of each is sent.
  std::int16_t mode;
  int lines, texts, solids, blocks;
  const char* medium;  // "screen", "dxf", "paper" or ""
};

// Modes 1 to 5 reach a medium, while 0, 6 and -1 reach none. The three paper modes differ: 3 takes
// no blocks, 4 takes no texts and 5 takes lines alone.
TEST(PlotterTest, EachPrimitiveGoesToTheMediumOfItsModeOrNowhere) {
  const ModeCase cases[] = {
      {0, 0, 0, 0, 0, ""},      {1, 1, 1, 0, 0, "screen"}, {2, 1, 1, 0, 0, "dxf"},
      {3, 1, 1, 1, 0, "paper"}, {4, 1, 0, 1, 1, "paper"},  {5, 1, 0, 0, 0, "paper"},
      {6, 0, 0, 0, 0, ""},      {-1, 0, 0, 0, 0, ""},
  };
  for (const ModeCase& c : cases) {
    Recording screen, dxf, paper;
    Plotter plotter(PlotTargets{&screen, &dxf, &paper});
    const auto mode = static_cast<PlotMode>(c.mode);
    plotter.Line(0, 0, 1, 1, mode, 3);
    plotter.Text(0, 0, 3, 0.4, 0, "", "T", mode);
    plotter.Solid(0, 0, 10, 10, 0, 10, 10, 10, mode, 7);
    plotter.Block(NamedBlock(mode, "TITLE"));
    const Recording* medium = std::string(c.medium) == "screen"  ? &screen
                              : std::string(c.medium) == "dxf"   ? &dxf
                              : std::string(c.medium) == "paper" ? &paper
                                                                 : nullptr;
    const int total = c.lines + c.texts + c.solids + c.blocks;
    // The sum over all three targets comes first. Together with the counts per kind below, it
    // proves that the other two targets received nothing.
    EXPECT_EQ(screen.items.size() + dxf.items.size() + paper.items.size(),
              static_cast<size_t>(total))
        << "mode " << c.mode;
    // Modes without a medium are done here, since a total of 0 already says that nothing was
    // recorded.
    if (medium == nullptr) continue;
    EXPECT_EQ(medium->All<LinePrimitive>().size(), static_cast<size_t>(c.lines)) << c.mode;
    EXPECT_EQ(medium->All<TextPrimitive>().size(), static_cast<size_t>(c.texts)) << c.mode;
    EXPECT_EQ(medium->All<SolidPrimitive>().size(), static_cast<size_t>(c.solids)) << c.mode;
    EXPECT_EQ(medium->All<BlockPrimitive>().size(), static_cast<size_t>(c.blocks)) << c.mode;
  }
}

TEST(PlotterTest, LineTypesAreUpperCaseWithoutTrailingBlanksAndColoursAreRounded) {
  Recording screen;
  Plotter plotter(PlotTargets{&screen, nullptr, nullptr});
  plotter.Line(0, 0, 1, 1, PlotMode::Screen, 2.5, "dot  ");
  // The length is given because the text holds a NUL, at which a plain literal would end after
  // "DA". Such a name is no usable line type and comes out empty.
  plotter.Line(0, 0, 1, 1, PlotMode::Screen, 3.5, std::string_view("DA\0SH", 5));
  plotter.Line(0, 0, 1, 1, PlotMode::Screen, 4.4, "");
  const auto lines = screen.All<LinePrimitive>();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].lineType, "DOT");
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while 4.4 is simply rounded
  // down to 4.
  EXPECT_EQ(lines[0].colour, 2);  // half to even
  EXPECT_EQ(lines[1].lineType, "");
  EXPECT_EQ(lines[1].colour, 4);
  EXPECT_EQ(lines[2].colour, 4);
}

TEST(PlotterTest, SolidCornersAreTenthsOfTheGivenValuesInArgumentOrder) {
  Recording paper;
  Plotter plotter(PlotTargets{nullptr, nullptr, &paper});
  // Corners (80, 10), (80, 20), (85, 20), (85, 20): a triangle.
  plotter.Solid(80, 80, 85, 85, 10, 20, 20, 20, PlotMode::LineText, 7.6);
  const auto solids = paper.All<SolidPrimitive>();
  ASSERT_EQ(solids.size(), 1u);
  const SheetPoint expected[] = {{8, 1}, {8, 2}, {8.5, 2}, {8.5, 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(solids[0].corners[static_cast<size_t>(i)].x, expected[i].x) << i;
    EXPECT_DOUBLE_EQ(solids[0].corners[static_cast<size_t>(i)].y, expected[i].y) << i;
  }
  EXPECT_EQ(solids[0].colour, 8);
}

// A paper target whose first insertions fail with a given code.
class FailingPaper : public PlotTarget {
 public:
  // The failure count applies to blocks. A text fails whatever the count, which is why the text
  // test can pass 0.
  FailingPaper(std::int64_t code, int failures) : code_(code), failures_(failures) {}
  void Block(const BlockPrimitive& b) override {
    // Counted before the throw, so calls includes the failed attempts while inserted holds the
    // successful ones.
    ++calls;
    // With a count of 1 the first call sees 1 and throws, and the second sees 0 and inserts.
    if (failures_-- > 0) throw PlotFailure(code_, "insert failed");
    inserted.push_back(b.name);
  }
  void Text(const TextPrimitive&) override { throw PlotFailure(code_, "text failed"); }
  int calls = 0;
  std::vector<std::string> inserted;

 private:
  std::int64_t code_;
  int failures_;
};

TEST(PlotterTest, AMissingBlockIsPreparedAndInsertedOnceMore) {
  FailingPaper paper(kMissingBlockError, 1);
  Plotter plotter(PlotTargets{nullptr, nullptr, &paper});
  int prepared = 0;
  // The callback stands for whatever makes the block available. It has to run between the failed
  // insertion and the second one.
  plotter.SetFailureHandling(nullptr, nullptr, [&] { ++prepared; });
  plotter.Block(NamedBlock(PlotMode::BlockAttrib, "kadr"));
  EXPECT_EQ(prepared, 1);
  EXPECT_EQ(paper.calls, 2);
  EXPECT_EQ(paper.inserted, std::vector<std::string>{"kadr"});
}

// A count of 100 outlasts any retry, so two calls mean one retry and no loop. These three codes
// earn a second attempt; code 5 is passed on after the first.
TEST(PlotterTest, AFailureThatPersistsIsRetriedOnceThenPassedOn) {
  for (std::int64_t code : {kMissingBlockError, kTypeMismatchError, kObjectNotSetError}) {
    FailingPaper paper(code, 100);
    Plotter plotter(PlotTargets{nullptr, nullptr, &paper});
    plotter.SetFailureHandling(nullptr, nullptr, [] {});
    EXPECT_THROW(plotter.Block(NamedBlock(PlotMode::BlockAttrib, "kadr")), PlotFailure);
    EXPECT_EQ(paper.calls, 2) << code;
  }
  FailingPaper other(5, 100);
  Plotter plotter(PlotTargets{nullptr, nullptr, &other});
  EXPECT_THROW(plotter.Block(NamedBlock(PlotMode::BlockAttrib, "kadr")), PlotFailure);
  EXPECT_EQ(other.calls, 1);
}

TEST(PlotterTest, TextFailuresShowOneMessageAndAClosedStreamReturnsThePassToTheScreen) {
  engine::testing::RecordingServices feedback;
  PlotMode mode = PlotMode::LineText;
  FailingPaper closed(kFileNotOpenError, 0);
  Plotter plotter(PlotTargets{nullptr, nullptr, &closed});
  // The Plotter is given the address of the pass's mode, so that a failure can change the mode for
  // the calls that follow.
  plotter.SetFailureHandling(&feedback, &mode, nullptr);
  plotter.Text(0, 0, 1, 1, 0, "", "A", mode);
  EXPECT_EQ(feedback.messages, std::vector<std::string>{"text failed"});
  EXPECT_EQ(mode, PlotMode::Screen);

  FailingPaper full(kDiskFullError, 0);
  Plotter quiet(PlotTargets{nullptr, nullptr, &full});
  PlotMode mode3 = PlotMode::LineText;
  quiet.SetFailureHandling(&feedback, &mode3, nullptr);
  quiet.Text(0, 0, 1, 1, 0, "", "A", mode3);
  // Both plotters share the feedback object, so a size still at 1 means the full disk added no
  // message. The mode stays on paper as well.
  EXPECT_EQ(feedback.messages.size(), 1u);
  EXPECT_EQ(mode3, PlotMode::LineText);
}

// The screen x is x - panX and the screen y is panY - y. With a pan of (10, 60), the point (8.4,
// 50) shows at (-1.6, 10). The third placement value does not enter into it.
TEST(ScreenListTest, SheetPointsShowAtPanOffsetsWithTheYAxisDown) {
  struct Case {
    double panX, panY, x, y, sx, sy;
  };
  const Case cases[] = {{0, 60, 8.4, 50, 8.4, 10},
                        {10, 60, 8.4, 50, -1.6, 10},
                        {-5, 0, 1, -2, 6, 2},
                        {2.5, 70.5, 12.5, 80.5, 10, -10}};
  for (const Case& c : cases) {
    const ScreenPoint p = ToScreen(ScreenPlacement{c.panX, c.panY, 30}, SheetPoint{c.x, c.y});
    EXPECT_DOUBLE_EQ(p.x, c.sx);
    EXPECT_DOUBLE_EQ(p.y, c.sy);
  }
}

TEST(ScreenListTest, TextsHangFromTheirBaseLineThroughTheReferencePoint) {
  struct Case {
    double rotation, height;
  };
  for (const Case c : {Case{0, 0.3}, Case{90, 0.4}, Case{-0.3, 0.4}, Case{60, 0.25}}) {
    const ScreenPoint at{10, 20};
    const ScreenPoint print = TextPrintPosition(at, c.rotation, c.height);
    // The angle is converted with 3.14, not with a full pi. At 90 degrees and height 0.4 the
    // difference is about 0.0004, far beyond the tolerance of 1e-12, so code and test must use the
    // same constant.
    const double r = c.rotation * 3.14 / 180;
    // The top edge lies 4/3 of the height above the base line, perpendicular to it.
    EXPECT_NEAR(std::hypot(print.x - at.x, print.y - at.y), c.height * 4 / 3, 1e-12);
    EXPECT_NEAR(print.x, 10 - c.height * 4 / 3 * std::sin(r), 1e-12);
    EXPECT_NEAR(print.y, 20 - c.height * 4 / 3 * std::cos(r), 1e-12);
  }
  // Font height: a character height, 8 / H * 900 / 0.25 logical units per sheet unit.
  EXPECT_EQ(ScreenFontHeight(0.4, 30), -384);
  EXPECT_EQ(ScreenFontHeight(0.3, 2100), -4);
  // A sheet height of 0 would divide by zero, so the result is 0 instead.
  EXPECT_EQ(ScreenFontHeight(0.4, 0), 0);

  ScreenList list(ScreenPlacement{0, 60, 30});
  Plotter plotter(PlotTargets{&list, nullptr, nullptr});
  plotter.Text(8.4, 50, 7, 0.4, 90, "", "I.E. 97.80", PlotMode::Screen);
  plotter.Line(0, 0, 10, 10, PlotMode::Screen, 1);
  ASSERT_EQ(list.Items().size(), 2u);
  const ScreenItem& text = list.Items()[0];
  EXPECT_EQ(text.kind, ScreenItem::Kind::Text);
  EXPECT_EQ(text.text, "I.E. 97.80");
  // The list keeps the reference point, (8.4, 60 - 50), and not the print position moved by the
  // text's height.
  EXPECT_DOUBLE_EQ(text.p1.x, 8.4);
  EXPECT_DOUBLE_EQ(text.p1.y, 10);
  EXPECT_EQ(list.Items()[1].rgb, support::AciToRgb(1));
}

}  // namespace
}  // namespace duvra::profile::render
