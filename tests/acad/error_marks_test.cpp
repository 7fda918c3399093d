/*
 * Errors are shown in a drawing as coloured lines that run from the project point to the faulty
 * spot, with a message in the log. The first group of tests draws such marks directly, erases
 * them, and then draws them through DrawingFeedback, which turns a line number and an end into a
 * point. The rest cover helpers that need a connected drawing, the sewer line selection and the
 * dated records, and two that work on plain values, the date text and the layer name check.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "acad/drawing_helpers.h"
#include "acad/drawing_feedback.h"
#include "acad/records.h"
#include "acad_test_bench.h"

namespace duvra::acad {
namespace {

using testing::Bench;

class ErrorMarks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(b.Connect());
    // Connecting sets the project point and writes to the log, so both are replaced only
    // afterwards. A point away from the origin shows where a mark really starts.
    b.session.projectPoint = {1000, 2000, 0};
    b.ui.log().setLogText("");
  }
  std::vector<cad::Entity*> Marks() { return b.On("LINE", "ERROR"); }
  Bench b;
};

TEST_F(ErrorMarks, DrawsALineFromTheProjectPointInTheErrorColour) {
  MarkError(b.session, b.context.feedback, cad::Point3{10, 20, 5}, 42,
            "Sewer in Loop  (Error #42)");
  const auto marks = Marks();
  ASSERT_EQ(marks.size(), 1u);
  auto* mark = static_cast<cad::Line*>(marks[0]);
  EXPECT_EQ(mark->StartPoint(), (cad::Point3{1000, 2000, 0}));
  EXPECT_EQ(mark->EndPoint(), (cad::Point3{10, 20, 5}));
  EXPECT_EQ(mark->Color(), 42);
  EXPECT_EQ(mark->Layer(), "Error");  // the layer the connection made, matched without case
  EXPECT_EQ(b.ui.logLines(), std::vector<std::string>{"Sewer in Loop  (Error #42)"});
}

TEST_F(ErrorMarks, AnEmptyMessageDrawsWithoutLogging) {
  MarkError(b.session, b.context.feedback, cad::Point3{1, 1, 0}, 3, "");
  EXPECT_EQ(Marks().size(), 1u);
  EXPECT_EQ(b.ui.logText(), "");
}

TEST_F(ErrorMarks, WithoutAPointNothingHappens) {
  // Without a point the message is dropped together with the mark. This differs from
  // DrawingFeedback, which still logs the message when a line has no drawing entity.
  MarkError(b.session, b.context.feedback, std::nullopt, 3, "intersection error (error #3)");
  EXPECT_TRUE(Marks().empty());
  EXPECT_EQ(b.ui.logText(), "");
}

TEST_F(ErrorMarks, EraseRemovesLinesAndCirclesOnTheErrorLayerOnly) {
  MarkError(b.session, b.context.feedback, cad::Point3{1, 1, 0}, 3, "");
  MarkError(b.session, b.context.feedback, cad::Point3{2, 2, 0}, 4, "");
  b.Model().AddCircle({5, 5, 0}, 1).SetLayer("ERROR");
  cad::Line& other = b.AddLine({0, 0, 0}, {1, 1, 0});
  EraseErrorMarks(b.session, b.context.feedback, false);
  EXPECT_TRUE(Marks().empty());
  EXPECT_TRUE(b.On("CIRCLE", "ERROR").empty());
  EXPECT_FALSE(other.IsErased());
  // A second run finds the set "ss4" of the first and makes it anew.
  EraseErrorMarks(b.session, b.context.feedback, false);
}

TEST_F(ErrorMarks, EraseDoesNothingInExcelMode) {
  MarkError(b.session, b.context.feedback, cad::Point3{1, 1, 0}, 3, "");
  EraseErrorMarks(b.session, b.context.feedback, true);
  EXPECT_EQ(Marks().size(), 1u);
}

TEST_F(ErrorMarks, EngineMarksPointAtTheLoadedLinesEnds) {
  cad::Line& line = b.AddLine({10, 0, 1}, {20, 0, 2});
  b.session.lineObjects = {nullptr, &line};
  DrawingFeedback feedback(b.session, b.ui);
  feedback.MarkError({1, command::LineEnd::End}, 7, "Error #7");
  // A line without a drawing entity gets no mark; its message still reaches the log.
  feedback.MarkError({2, command::LineEnd::Start}, 8, "Error #8");
  const auto marks = Marks();
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(static_cast<cad::Line*>(marks[0])->EndPoint(), (cad::Point3{20, 0, 2}));
  EXPECT_EQ(marks[0]->Color(), 7);
  EXPECT_EQ(b.ui.logLines(), (std::vector<std::string>{"Error #7", "Error #8"}));
}

TEST(SelectSewerLines, TakesTheSewerLayerThenEdit) {
  Bench b;
  ASSERT_TRUE(b.Connect());
  cad::Line& edit = b.AddLine({0, 0, 0}, {1, 0, 0}, "EDIT");
  cad::Line& sewer = b.AddLine({1, 0, 0}, {2, 0, 0}, "sewer");
  b.AddLine({2, 0, 0}, {3, 0, 0}, "area");
  cad::SelectionSet* set = SelectSewerLines(b.session, b.context.feedback, "sewer");
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->Count(), 2u);
  // The EDIT line was drawn first but comes second, so the set is ordered by layer and not by age.
  EXPECT_EQ(&set->Item(0), &sewer);
  EXPECT_EQ(&set->Item(1), &edit);
  EXPECT_NE(SelectSewerLines(b.session, b.context.feedback, "sewer"), nullptr);
}

TEST(OpenXRecord, AnExistingRecordKeepsItsStamp) {
  Bench b;
  ASSERT_TRUE(b.Connect());
  const std::string first = b.session.lastSetDate;
  // The clock is moved so that a fresh stamp would differ from the first; with the same time, the
  // check for a kept stamp would prove nothing.
  b.session.clock = [] { return std::chrono::system_clock::from_time_t(1797190200); };
  OpenXRecord(b.session, "Lastdate", "projecttag");
  EXPECT_EQ(b.session.lastSetDate, first);
  // A new dictionary is created and stamps the date anew.
  OpenXRecord(b.session, "mhname", "duvratag");
  EXPECT_EQ(b.session.lastSetDate, DateStampText(b.session.Now()));
}

TEST(DateStamp, DayMonthYearHoursMinutes) {
  // Local time; the test pins the zone so that the text is known.
  setenv("TZ", "UTC", 1);
  // The C library takes up the changed TZ here. The setting then stays in force for the rest of
  // the test process.
  tzset();
  // The value is 20799 whole days and 56600 seconds, which is 15:43:20; the seconds are cut off,
  // not rounded.
  EXPECT_EQ(DateStampText(std::chrono::system_clock::from_time_t(1797090200)), "12/12/2026 15:43");
  EXPECT_EQ(DateStampText(std::chrono::system_clock::from_time_t(0)), "01/01/1970 00:00");
}

}  // namespace
}  // namespace duvra::acad

namespace duvra::acad {
namespace {

TEST(SewerLayerName, FirstFiveCharactersUpperCased) {
  EXPECT_TRUE(IsSewerLayerName("sewer"));
  EXPECT_TRUE(IsSewerLayerName("Sewer-Main"));
  EXPECT_TRUE(IsSewerLayerName("SEWER1"));
  // Four characters are too few to match, and the next case shows that the name has to begin with
  // the word, not just contain it.
  EXPECT_FALSE(IsSewerLayerName("sewe"));
  EXPECT_FALSE(IsSewerLayerName("my-sewer"));
}

}  // namespace
}  // namespace duvra::acad
