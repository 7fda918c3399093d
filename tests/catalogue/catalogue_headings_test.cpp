/*
 * Checks the two heading lines that FillColumnHeadings writes for a catalogue column. A parameter
 * list covers fixed headings and those that change with the criteria, namely the population types
 * and the qAdd flag. Two further tests cover what the function must leave alone and what it does
 * with an array too short for the full set of columns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/column_item.h"

namespace duvra::catalogue {
namespace {

// Fills a heading up to the 25 characters of its field, since Text returns the full width. The
// text must not be longer than 25: the subtraction is unsigned and would wrap round.
std::string Padded(const std::string& text) { return text + std::string(25 - text.size(), ' '); }

struct HeadingCase {
  int code;
  std::int16_t population1Type;
  std::int16_t population2Type;
  std::int16_t qAddIsTotal;
  std::string heading1;
  std::string heading2;
};

class ColumnHeadingTest : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(ColumnHeadingTest, WritesBothHeadings) {
  const HeadingCase& c = GetParam();
  model::ProjectCriteria criteria;
  criteria.population1Type = c.population1Type;
  criteria.population2Type = c.population2Type;
  criteria.qAddIsTotal = c.qAddIsTotal;
  std::vector<ColumnItem> items = MakeColumnItems();
  // Asserted because false means the array was too short.
  ASSERT_TRUE(FillColumnHeadings(items, criteria));
  EXPECT_EQ(items[c.code].heading1.Text(), Padded(c.heading1));
  EXPECT_EQ(items[c.code].heading2.Text(), Padded(c.heading2));
}

// The blanks and spellings count, as the text is compared character for character. For the
// population columns 5 and 9, type 1 gives a density heading, while types 2 and 3 give a
// population heading. Column 54 switches between Sub and Total with qAddIsTotal.
INSTANTIATE_TEST_SUITE_P(Columns, ColumnHeadingTest,
                         ::testing::Values(HeadingCase{1, 0, 0, 0, "Manhole", " From   "},
                                           HeadingCase{5, 1, 3, 0, "Den sity1", "Sub   "},
                                           HeadingCase{5, 2, 1, 0, "Pop.1 ", "Sub   "},
                                           HeadingCase{9, 1, 3, 0, "Pop.2", "Sub   "},
                                           HeadingCase{9, 2, 1, 0, "Density2 ", "Sub   "},
                                           HeadingCase{54, 0, 0, 0, "Qadd(l/S)", "  Sub   "},
                                           HeadingCase{54, 0, 0, 1, "Qadd(l/S)", " Total  "},
                                           HeadingCase{55, 0, 0, 0, "Qmin.2", "(l/s)  "},
                                           HeadingCase{85, 0, 0, 0, "Text V-Space", " Text(cm)"},
                                           HeadingCase{99, 0, 0, 0, " Dia      ", "  (mm)  "},
                                           HeadingCase{100, 0, 0, 0, " TYPE    ", "    "},
                                           HeadingCase{105, 0, 0, 0, "   DWG   ", "    #    "},
                                           HeadingCase{106, 0, 0, 0, " Latral ", "    "},
                                           HeadingCase{122, 0, 0, 0, "Material", " Name   "}));

TEST(ColumnHeadings, LeaveUnusedEntriesNumbersAndValuesAlone) {
  std::vector<ColumnItem> items = MakeColumnItems();
  // These codes have no heading of their own, so the marker text must survive the fill.
  for (int k : {0, 72, 78, 123, 130}) items[k].heading1 = "kept";
  items[3].number = 41;
  items[3].value = "12.500";
  ASSERT_TRUE(FillColumnHeadings(items, model::ProjectCriteria{}));
  for (int k : {0, 72, 78, 123, 130}) EXPECT_EQ(items[k].heading1.Trimmed(), "kept") << k;
  // This second heading is 25 null characters, where written headings are filled up with blanks.
  EXPECT_EQ(items[73].heading2.Text(), std::string(25, '\0'));
  EXPECT_EQ(items[3].number, 41);
  EXPECT_EQ(items[3].value.Trimmed(), "12.500");
}

TEST(ColumnHeadings, ShortArrayGetsTheHeadingsItHolds) {
  // Holds codes 0 to 100. The result is false, yet the headings that fit are written, up to the
  // last entry.
  std::vector<ColumnItem> items(101);
  EXPECT_FALSE(FillColumnHeadings(items, model::ProjectCriteria{}));
  EXPECT_EQ(items[100].heading1.Trimmed(), "TYPE");
  EXPECT_EQ(items[54].heading2.Trimmed(), "Sub");
}

}  // namespace
}  // namespace duvra::catalogue
