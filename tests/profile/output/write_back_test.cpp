// The write-back of the design into the drawing's line records, on a network drawn in code,
// loaded and solved: which lines still match their records, what is written into "SEWER" and
// "asbilt", the progress, and what it says when its input is missing.

#include "profile/output/write_back.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acad/records.h"
#include "annotate/annotate_bench.h"
#include "cad/entity.h"

namespace duvra::profile::output {
namespace {

using annotate::testing::P;
using annotate::testing::SolvedPlan;
using command::Outcome;

// Status, progress and log as the panel would show them, every change kept.
struct PanelSinks : ui::StatusSink, ui::ProgressSink, ui::LogSink {
  // Texts are copied into strings because a string_view need not outlive the call.
  void setStatus(std::string_view text) override { status.emplace_back(text); }
  void setProgressValue(int percent) override { bar.push_back(percent); }
  void setProgressText(std::string_view text) override { panel.emplace_back(text); }
  void setProgressVisible(bool) override {}
  std::string logText() const override { return log; }
  void setLogText(std::string_view text) override { log = text; }
  std::vector<std::string> status;
  // Values stay in order of arrival, so a test can compare the whole sequence, including a final
  // return to 0.
  std::vector<int> bar;
  std::vector<std::string> panel;
  std::string log;
};

// An as-built record of 21 items: numbers 1000 + k, texts at items 1, 2, 8 and 15.
cad::XData AsbuiltRecord() {
  cad::XData r;
  // Item 0 holds the application name under code 1001, so the loop's k is also the index at which
  // Number(k) and values[k] find the item.
  r.Append(1001, cad::Value("asbilt"));
  for (int k = 1; k <= 20; ++k) {
    if (k == 1 || k == 2 || k == 8 || k == 15) {
      r.Append(1000, cad::Value("AB" + std::to_string(k)));
    } else {
      // Each number carries its own index, for example 1011 at item 11, so an item that is
      // overwritten or shifted shows up at once.
      r.Append(1040, cad::Value(1000.0 + k));
    }
  }
  return r;
}

// Distinct design values for line i, as the designer would leave them.
void Redesign(model::SewerLine& line, int i) {
  line.fromManhole = "UP" + std::to_string(i);
  line.toManhole = "DOWN" + std::to_string(i);
  line.qAdd = 0.25f * static_cast<float>(i);
  line.diameter = 300.0f + static_cast<float>(i);
  line.slope = 0.0041f;
  line.minCover = 1.7f;
  line.sewerItem12 = 0.012f;
  line.diaOption = 7;
  line.invertUp = 95.125f;
  line.status = "EL";
  line.asbuiltGround1 = 101.5f;
  line.asbuiltGround2 = 100.75f;
  line.asbuiltInvert1 = 98.25f;
}

TEST(WriteBack, WritesTheDesignItemsAndKeepsEveryOtherItem) {
  SolvedPlan b;
  ASSERT_EQ(b.LineCount(), 5);
  b.Entity(1).SetXData(AsbuiltRecord());
  std::vector<cad::XData> before;
  for (int i = 1; i <= 5; ++i) {
    Redesign(b.Record(i), i);
    // The copy is taken after Redesign and before the write. Redesign changes the line in memory,
    // so this is still the drawing's old record.
    before.push_back(b.Entity(i).GetXData("SEWER"));
  }
  const cad::XData asbuiltBefore = b.Entity(1).GetXData("asbilt");
  // Counting first keeps messages from loading or solving out of the check. Only a message added
  // by the write-back changes the number.
  const std::size_t said = b.ui.messages().size();
  ASSERT_EQ(WriteDesignToSewerRecords(b.context), Outcome::Done);
  EXPECT_EQ(b.ui.messages().size(), said) << "no message";

  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    const cad::XData r = b.Entity(i).GetXData("SEWER");
    const cad::XData& old = before[static_cast<std::size_t>(i - 1)];
    // This must be an ASSERT: the loop below uses one index for both records, which needs them to
    // be of equal length.
    ASSERT_EQ(r.Size(), old.Size());
    EXPECT_EQ(r.codes, old.codes) << "every item keeps its type code";
    // A name of 3 or 5 characters is written at the field's width of 20.
    const std::string up = "UP" + std::to_string(i);
    const std::string down = "DOWN" + std::to_string(i);
    // "UP1" is followed by 17 blanks and "DOWN1" by 15, so a shorter name leaves no remains of a
    // longer one in the field.
    EXPECT_EQ(r.Text(1), up + std::string(20 - up.size(), ' '));
    EXPECT_EQ(r.Text(2), down + std::string(20 - down.size(), ' '));
    // The status is filled up to 7 characters: "EL" and five blanks.
    EXPECT_EQ(r.Text(15), "EL     ");
    const struct {
      std::size_t item;
      // The expected values are floats widened to double and compared exactly. The record must
      // therefore hold 0.0041f as the float has it, not the double 0.0041.
      double value;
    } numbers[] = {{3, 0.25f * static_cast<float>(i)},
                   {9, 300.0 + i},
                   {10, 0.0041f},
                   {11, 1.7f},
                   {12, 0.012f},
                   {13, 7},
                   {14, 95.125}};
    for (const auto& n : numbers) EXPECT_EQ(r.Number(n.item), n.value) << "item " << n.item;
    // Areas, populations, lateral name and the items after 15 are never written.
    for (std::size_t k : {4u, 5u, 6u, 7u, 8u, 16u, 17u, 18u, 19u, 20u}) {
      // The list runs to item 20, but a SEWER record may be shorter, so indexes past its end are
      // passed over.
      if (k < r.Size()) {
        EXPECT_EQ(r.values[k], old.values[k]) << "item " << k;
      }
    }
    if (i > 1) {
      EXPECT_FALSE(b.Entity(i).GetXData("asbilt").Present()) << "no as-built made";
    }
  }
  const cad::XData asbuilt = b.Entity(1).GetXData("asbilt");
  EXPECT_EQ(asbuilt.codes, asbuiltBefore.codes);
  // Items 11, 12 and 14 take the two ground levels and the invert, replacing 1011, 1012 and 1014.
  // Item 13 lies between them and must still be 1013.
  for (std::size_t k = 1; k < asbuilt.Size(); ++k) {
    SCOPED_TRACE(k);
    if (k == 11) {
      EXPECT_EQ(asbuilt.Number(k), 101.5);
    } else if (k == 12) {
      EXPECT_EQ(asbuilt.Number(k), 100.75);
    } else if (k == 14) {
      EXPECT_EQ(asbuilt.Number(k), 98.25);
    } else {
      EXPECT_EQ(asbuilt.values[k], asbuiltBefore.values[k]);
    }
  }
}

// A line counts as in place when x and y at both ends are less than 1 from the recorded points. A
// shift of 0.99 passes and one of exactly 1 does not, in either direction. The z value plays no
// part, as the shift of 50 shows.
TEST(WriteBack, OnlyLinesThatStillLieWhereTheirRecordsSayAreWritten) {
  struct Case {
    const char* name;
    cad::Point3 startShift;
    cad::Point3 endShift;
    bool reverse;
    bool written;
  };
  const Case cases[] = {
      {"in place", {0, 0, 0}, {0, 0, 0}, false, true},
      {"start x moved 0.99", {0.99, 0, 0}, {0, 0, 0}, false, true},
      {"end y moved -0.99", {0, 0, 0}, {0, -0.99, 0}, false, true},
      {"z moved 50", {0, 0, 50}, {0, 0, -50}, false, true},
      {"start x moved 1", {1, 0, 0}, {0, 0, 0}, false, false},
      {"start y moved -1", {0, -1, 0}, {0, 0, 0}, false, false},
      {"end x moved 1.5", {0, 0, 0}, {1.5, 0, 0}, false, false},
      {"end y moved 1", {0, 0, 0}, {0, 1, 0}, false, false},
      {"drawn the other way", {0, 0, 0}, {0, 0, 0}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolvedPlan b;
    ASSERT_EQ(b.LineCount(), 5);
    cad::Line& line = b.Entity(3);
    const cad::Point3 s = line.StartPoint();
    const cad::Point3 e = line.EndPoint();
    const cad::Point3 s2{s.x + c.startShift.x, s.y + c.startShift.y, s.z + c.startShift.z};
    const cad::Point3 e2{e.x + c.endShift.x, e.y + c.endShift.y, e.z + c.endShift.z};
    // For the reversed case the two ends change places. The line covers the same ground, yet it is
    // not written, because start is compared with start and end with end.
    line.SetStartPoint(c.reverse ? e2 : s2);
    line.SetEndPoint(c.reverse ? s2 : e2);
    // All five lines get new values, so a line that is skipped can be told from one that had
    // nothing to change.
    for (int i = 1; i <= 5; ++i) Redesign(b.Record(i), i);
    // Read before the write, this is the value a skipped line must still hold afterwards.
    const float oldDiameter = static_cast<float>(line.GetXData("SEWER").Number(9));
    ASSERT_EQ(WriteDesignToSewerRecords(b.context), Outcome::Done);
    EXPECT_EQ(line.GetXData("SEWER").Number(9), c.written ? 303.0 : oldDiameter);
    // The other lines are written whatever happened to this one.
    EXPECT_EQ(b.Entity(2).GetXData("SEWER").Number(9), 302.0);
    EXPECT_EQ(b.Entity(4).GetXData("SEWER").Number(9), 304.0);
    // The log says how many were written.
    EXPECT_EQ(b.ui.logLines().back(),
              std::string("Set SEWER data: ") + (c.written ? "5" : "4") + " of 5 lines written");
  }
}

// The percent is cut, not rounded: two of three lines are 66.67 percent and show as 66. The bar
// starts at 0, moves after each line and returns to 0 after 100.
TEST(WriteBack, ProgressShowsTheWholePercentOfLinesDoneAndEndsEmpty) {
  struct Case {
    std::vector<cad::Point3> run;
    std::vector<int> bar;
  };
  const Case cases[] = {
      {{P(0, 0), P(40, 0), P(80, 0), P(120, 0)}, {0, 33, 66, 100, 0}},
      {{P(0, 0), P(40, 0), P(80, 0), P(120, 0), P(160, 0)}, {0, 25, 50, 75, 100, 0}},
  };
  for (const Case& c : cases) {
    SolvedPlan b(c.run);
    PanelSinks sinks;
    // The sinks are connected after the plan is loaded and solved, so they record the write-back
    // alone.
    b.ui.connectSinks(&sinks, &sinks, &sinks);
    ASSERT_EQ(WriteDesignToSewerRecords(b.context), Outcome::Done);
    EXPECT_EQ(sinks.status, std::vector<std::string>{"Set SEWER data"});
    EXPECT_EQ(sinks.bar, c.bar);
    // The bar and its panel are left empty when the last line is written.
    std::vector<std::string> panel;
    // The panel repeats the bar's values as text, without the opening and closing 0. For three
    // lines that is "33", "66", "100", and then an empty text.
    for (std::size_t k = 1; k + 1 < c.bar.size(); ++k) panel.push_back(std::to_string(c.bar[k]));
    panel.emplace_back();
    EXPECT_EQ(sinks.panel, panel);
  }
  // No lines: the status and a bar at 0, nothing written.
  SolvedPlan b;
  b.network.lineCount = 0;
  PanelSinks sinks;
  b.ui.connectSinks(&sinks, &sinks, &sinks);
  const cad::XData before = b.Entity(1).GetXData("SEWER");
  // Without a changed value, a wrongly written record could look the same as the old one.
  b.Record(1).diameter = 999;
  ASSERT_EQ(WriteDesignToSewerRecords(b.context), Outcome::Done);
  EXPECT_EQ(sinks.status, std::vector<std::string>{"Set SEWER data"});
  EXPECT_EQ(sinks.bar, std::vector<int>{0});
  EXPECT_EQ(b.Entity(1).GetXData("SEWER"), before);
}

TEST(WriteBack, MissingInputIsReportedOnceBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    void (*spoil)(SolvedPlan&);
    std::string message;
  };
  const Case cases[] = {
      {"network from a workbook", [](SolvedPlan& b) { b.panel.excelMode = -1; },
       "The loaded network has no lines in the drawing. Run Get Data on the drawing first."},
      {"line without SEWER record",
       [](SolvedPlan& b) {
         cad::XData r = b.Entity(4).GetXData("SEWER");
         // Codes and values are parallel lists and have to be cut to the same length.
         r.codes.resize(1);
         r.values.resize(1);
         b.Entity(4).SetXData(r);  // item 0 alone removes the record
       },
       "Line 4 has no SEWER data in the drawing. Run Edit and Get Data again."},
      {"short as-built record",
       [](SolvedPlan& b) {
         cad::XData r = AsbuiltRecord();
         // Twelve items are numbered 0 to 11, so items 12 and 14, which the write-back fills, do
         // not exist.
         r.codes.resize(12);
         r.values.resize(12);
         b.Entity(5).SetXData(r);
       },
       "Line 5 has an as-built record of too few items in the drawing."},
      {"line erased", [](SolvedPlan& b) { b.Entity(2).Erase(); },
       "Line 2 is no longer in the drawing. Run Get Data again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolvedPlan b;
    ASSERT_EQ(b.LineCount(), 5);
    c.spoil(b);
    // Taken after the spoiling and before the write, so the comparison at the end sees the
    // write-back's effect alone.
    const cad::XData first = b.Entity(1).GetXData("SEWER");
    for (int i = 1; i <= 5; ++i) Redesign(b.Record(i), i);
    // The expected message and its answer are set up before the call that shows it.
    b.ui.expectMessage(c.message, ui::MessageAnswer::Ok);
    EXPECT_EQ(WriteDesignToSewerRecords(b.context), Outcome::Stopped);
    EXPECT_EQ(b.Entity(1).GetXData("SEWER"), first) << "line 1 is not written either";
  }
}

}  // namespace
}  // namespace duvra::profile::output
