// The designer's search on a network solved by the engine: the two filters, the found list in the
// order of the values, walking it, its count, the marks and the moves of the profile view.

#include "profile/designer/edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/data_check.h"
#include "engine/engine_context.h"
#include "engine/hydraulics.h"
#include "engine/line_links.h"
#include "engine/recording_services.h"
#include "engine/solve.h"
#include "profile/designer/designer.h"
#include "designer_fixture.h"
#include "profile/designer/search.h"
#include "support/numbers.h"

namespace duvra::profile::designer {
namespace {

namespace fs = std::filesystem;

using testing::kLevel;

// Runs the designer's search without its window, on a branch that the base fixture solves and
// opens before each test. A test edits line data through L, sets the filters and calls Find, then
// reads the outcome from the search list, the designer's selection and the messages and marks that
// feedback records. The edits come after the solve and nothing is solved again, so expected values
// are taken from the edited lines and the existing links.
class SearchTest : public testing::SolvedBranchTest {
 protected:
  SearchTest() : SolvedBranchTest("search") {}
  void SetUp() override {
    SolvedBranchTest::SetUp();
    SolveAndOpen();
  }

  SearchFrame search{designer, session, feedback};

  // Turns the entries back into line numbers, in list order; callers sort the result when only
  // membership matters.
  std::vector<std::int32_t> Found() {
    std::vector<std::int32_t> lines;
    for (const SearchEntry& e : search.list) lines.push_back(EntryLine(e.text));
    return lines;
  }
  void Find(SearchKind kind, const std::string& value) {
    search.ChooseKind(kind);
    search.filter2Value = value;
    search.Find();
  }
};

TEST_F(SearchTest, QuantityFiltersListTheLinesTheirArithmeticNames) {
  L(5).toManhole = "OUT1";
  // Line 1 at a depth of exactly 1.5 m.
  L(1).groundUp = 110.0f;
  L(1).invertUp = 108.5f;
  const float depth1 = L(1).groundUp - L(1).invertUp;
  std::vector<std::int32_t> drops;
  for (int i = 1; i <= 8; ++i) {
    const int down = Link(i).downLine;
    // A drop needs a downstream line, so the outfall line, whose downLine is 0, is skipped. A drop
    // of exactly 0 counts.
    if (down > 0 && L(i).invertDown - L(down).invertUp >= 0) drops.push_back(i);
  }
  std::vector<std::int32_t> deeper;
  std::vector<std::int32_t> shallower;
  for (int i = 1; i <= 8; ++i) {
    const float d = L(i).groundUp - L(i).invertUp;
    if (d > depth1) deeper.push_back(i);
    if (d < depth1) shallower.push_back(i);
  }
  struct Case {
    const char* name;
    SearchKind kind;
    std::string value;
    std::vector<std::int32_t> lines;  // in list order, or sorted when `anyOrder`
    // Set where the expected lines are given by number while the search orders them by value.
    bool anyOrder;
  };
  const std::vector<Case> cases = {
      {"name, any case, trailing blank", SearchKind::ManholeName, "m3 ", {3}, false},
      {"the outfall's downstream manhole", SearchKind::ManholeName, "out1", {5}, false},
      {"length of exactly 60 m is >= 60", SearchKind::LengthAbove, "60", {1, 2, 3, 4, 5}, true},
      {"and is <= 60 too", SearchKind::LengthBelow, "60", {1, 2, 3, 4, 5, 6, 7, 8}, true},
      {"lengths up to 40", SearchKind::LengthBelow, "40", {6, 7, 8}, true},
      {"depth above line 1's", SearchKind::DepthAbove, "1.5", deeper, true},
      {"depth below line 1's", SearchKind::DepthBelow, "1.5", shallower, true},
      {"drops of 0 and more", SearchKind::DropAbove, "0", drops, true},
      {"no velocity above 100", SearchKind::VelocityAbove, "100", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Find(c.kind, c.value);
    std::vector<std::int32_t> found = Found();
    std::vector<std::int32_t> expected = c.lines;
    if (c.anyOrder) {
      std::sort(found.begin(), found.end());
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(std::find(found.begin(), found.end(), 1) == found.end() ||
                c.kind != SearchKind::DepthAbove);
  }
}

TEST_F(SearchTest, ListIsInTheNumericOrderOfTheValues) {
  // As text "105" would sort before "9.2", so this pair tells numeric order from text order. The
  // unchanged lengths of 40 and 60 lie between them.
  L(1).length = 105.0f;
  L(2).length = 9.2f;
  Find(SearchKind::LengthAbove, "0");
  ASSERT_EQ(search.list.size(), 8u);
  EXPECT_EQ(EntryLine(search.list.front().text), 2) << "9.2 comes first";
  EXPECT_EQ(EntryLine(search.list.back().text), 1) << "105 comes last";
  for (size_t k = 1; k < search.list.size(); ++k) {
    // Equal neighbours are allowed because several lines share a length.
    EXPECT_LE(support::Val(search.list[k - 1].text), support::Val(search.list[k].text));
  }
  // The first entry is shown at once; Find Next walks on and stays at the last.
  EXPECT_EQ(search.current, 0);
  EXPECT_EQ(edits.CurrentLine(), 2);
  // Seven steps reach index 7, the last of the eight entries; the other three must change nothing.
  for (int k = 0; k < 10; ++k) search.FindNext();
  EXPECT_EQ(search.current, 7);
  EXPECT_EQ(edits.CurrentLine(), 1);
  search.Info();
  ASSERT_FALSE(feedback.messages.empty());
  EXPECT_EQ(feedback.messages.back(), "Count: 8\nMin: 9.2\nMax: 105");
}

TEST_F(SearchTest, ChangeDiaListsEachLargerDownstreamLineOnce) {
  for (int i = 1; i <= 8; ++i) L(i).diameter = 200.0f;
  L(3).diameter = 300.0f;  // below lines 2 and 8, both 200
  L(5).diameter = 250.0f;
  search.filter1 = DrawingFilter::Diameter;
  // No line has diameter 999, so a drawing filter still in force would leave the list empty.
  search.filter1Value = "999";
  Find(SearchKind::ChangeDia, "");
  std::vector<std::int32_t> found = Found();
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::int32_t>{3, 5}));
  EXPECT_EQ(search.filter1, DrawingFilter::None) << "the drawing filter is reset";
}

TEST_F(SearchTest, LateralAndDrawingFilters) {
  search.filter1 = DrawingFilter::Diameter;
  search.filter1Value = "12345";
  Find(SearchKind::Lateral, "whatever");
  // One entry for each branch: neither the text "whatever" nor the diameter 12345 narrows the
  // list.
  EXPECT_EQ(static_cast<int>(search.list.size()), session.engine.branchCount);
  EXPECT_EQ(search.filter1, DrawingFilter::None);

  L(2).diameter = 300.0f;
  L(4).diameter = 300.0f;
  for (int i : {1, 3, 5, 6, 7, 8}) L(i).diameter = 200.0f;
  search.filter1 = DrawingFilter::Diameter;
  search.filter1Value = "300";
  Find(SearchKind::None, "");
  std::vector<std::int32_t> found = Found();
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::int32_t>{2, 4}));
  // Without a quantity an entry begins with the upstream manhole name; Text is compared, not
  // Trimmed, so padding counts.
  EXPECT_EQ(search.list.front().text.substr(0, 20), L(2).fromManhole.Text());
  // Length> keeps the drawing filter.
  Find(SearchKind::LengthAbove, "0");
  found = Found();
  std::sort(found.begin(), found.end());
  // A minimum length of 0 admits all eight lines, so the diameter filter alone brings the list
  // down to two.
  EXPECT_EQ(found, (std::vector<std::int32_t>{2, 4}));
  // Without a drawing the colour filter passes nothing.
  search.filter1 = DrawingFilter::Colour;
  search.filter1Value = "7";
  Find(SearchKind::LengthAbove, "0");
  EXPECT_TRUE(search.list.empty());
  const std::int32_t selHigh = designer.state.selHigh;
  search.FindNext();
  EXPECT_EQ(designer.state.selHigh, selHigh) << "an empty list leaves the designer";
}

TEST_F(SearchTest, MarksPictureMovesAndPlan) {
  Find(SearchKind::LengthBelow, "40");
  int erased = 0;
  // The callback counts its call and then throws; MarkFound must swallow the exception and still
  // place a mark for each of the three lines found.
  search.eraseErrorMarks = [&] {
    ++erased;
    throw std::runtime_error("no drawing");
  };
  search.MarkFound();
  EXPECT_EQ(erased, 1);
  ASSERT_EQ(feedback.marks.size(), 3u);
  for (const auto& mark : feedback.marks) {
    EXPECT_EQ(mark.number, 8);
    EXPECT_TRUE(mark.message.empty());
    EXPECT_EQ(mark.at.end, command::LineEnd::Start);
  }
  std::vector<double> lefts;
  for (int k = 0; k < 4; ++k) {
    search.MovePicture();
    lefts.push_back(search.pictureLeft);
  }
  // The picture moves in steps of 2.5 and returns to 2.5 after 10.
  EXPECT_EQ(lefts, (std::vector<double>{5, 7.5, 10, 2.5}));
  std::vector<double> window;
  search.zoomPlan = [&](double x1, double y1, double x2, double y2) { window = {x1, y1, x2, y2}; };
  Select(7, 7);
  search.Plan();
  // The window is the selected line's two end points in their stored order, with no margin added.
  EXPECT_EQ(window, (std::vector<double>{L(7).x1, L(7).y1, L(7).x2, L(7).y2}));
}

}  // namespace
}  // namespace duvra::profile::designer
