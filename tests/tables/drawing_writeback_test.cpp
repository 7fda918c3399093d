// Tables back into the drawing: the SEWER records rewritten from the network records where the
// lines have not moved, and a whole editing session saved as DXF and read back.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "acad/sewer_records.h"
#include "annotate/annotate_bench.h"
#include "cad/block.h"
#include "cad/document.h"
#include "cad/dxf/dxf_file.h"
#include "cad/entity.h"
#include "support/numbers.h"
#include "tables/grid_editor.h"

namespace duvra::tables {
namespace {

using annotate::testing::SolvedPlan;

std::string Item(const cad::Entity& entity, std::size_t k) {
  const cad::XData data = entity.GetXData("SEWER");
  if (k >= data.Size()) return "<none>";
  return data.Text(k);
}

TEST(SewerRecords, RewritesTheLinesThatStayedWhereTheirRecordsSay) {
  SolvedPlan plan;
  for (int i = 1; i <= plan.LineCount(); ++i) {
    auto& line = plan.Record(i);
    line.fromManhole = "M1" + std::to_string(i);
    line.diameter = 250.0f + static_cast<float>(i);
    line.diaOption = 9;
    line.invertUp = 12.5f;
  }
  // Line 1: 0.19 off at both ends in x and y: rewritten. Line 2: 0.21 off in one coordinate.
  // Line 3 reversed. Line 4 without SEWER record.
  plan.Record(1).x1 += 0.19f;
  plan.Record(1).y1 -= 0.19f;
  plan.Record(1).x2 -= 0.19f;
  plan.Record(1).y2 += 0.19f;
  plan.Record(2).y2 += 0.21f;
  std::swap(plan.Record(3).x1, plan.Record(3).x2);
  std::swap(plan.Record(3).y1, plan.Record(3).y2);
  cad::XData bare;
  bare.Append(1001, cad::Value("SEWER"));
  plan.Entity(4).SetXData(bare);
  const std::string item13 = Item(plan.Entity(1), 13);
  const std::string item14 = Item(plan.Entity(1), 14);

  const acad::SewerRecordsWritten result =
      acad::WriteSewerRecords(plan.session, plan.network, plan.context.feedback);
  EXPECT_EQ(result.rewritten, 2);
  EXPECT_EQ(result.skipped, 3);
  EXPECT_EQ(Item(plan.Entity(1), 1), "M11" + std::string(17, ' '));
  EXPECT_EQ(Item(plan.Entity(1), 9), "251");
  EXPECT_EQ(Item(plan.Entity(1), 13), item13);
  EXPECT_EQ(Item(plan.Entity(1), 14), item14);
  EXPECT_EQ(Item(plan.Entity(5), 1), "M15" + std::string(17, ' '));
  for (int i : {2, 3}) EXPECT_EQ(Item(plan.Entity(i), 1), "MH" + std::to_string(i)) << i;
  EXPECT_TRUE(plan.Logged("Line 4 has no SEWER record to rewrite; it was left as it was."));
  EXPECT_EQ(plan.ui.progressValue(), 0);
  EXPECT_EQ(plan.ui.progressText(), "");
  EXPECT_EQ(plan.ui.status(), "");
}

// The lines of a saved drawing read back: each line's SEWER items and end points as texts.
std::vector<std::vector<std::string>> Lines(cad::Document& document) {
  const auto dxf = dxf::ReadDxf(dxf::WriteDxf(document));
  std::vector<std::vector<std::string>> lines;
  for (cad::Entity* entity : dxf.document->ModelSpace().Entities()) {
    auto* line = dynamic_cast<cad::Line*>(entity);
    if (line == nullptr || !line->GetXData("SEWER").Present()) continue;
    std::vector<std::string> row;
    for (std::size_t k = 0; k < line->GetXData("SEWER").Size(); ++k) row.push_back(Item(*line, k));
    for (const cad::Point3& p : {line->StartPoint(), line->EndPoint()}) {
      for (double v : {p.x, p.y, p.z}) row.push_back(support::NumberText(v));
    }
    lines.push_back(row);
  }
  return lines;
}

// Edit a slope and a ground level, delete a cell, undo (back to the loaded table), paste a block:
// the drawing saved and read back holds exactly what was committed last.
// The table stays open when its drawing is closed, whose lines are then gone: an edit changes the
// record and says that the drawing was not updated.
TEST(GridSession, AnEditAfterTheDrawingClosedChangesTheRecordOnly) {
  SolvedPlan plan;
  GridEditor editor(plan.context);
  editor.LoadSewerTable();
  int slope = -1;
  for (int c = 1; c < editor.Table().Cols(); ++c)
    if (std::abs(editor.ColumnCode(c)) == 32) slope = c;
  ASSERT_GT(slope, 0);
  plan.app.Documents().Close(plan.Doc());
  editor.Table().SetCurrent(3, slope);
  editor.Click();
  editor.Box().text = "0.0150";
  editor.Table().SetCurrent(3, 1);
  editor.Click();
  EXPECT_FLOAT_EQ(plan.Record(2).slope, 0.015f);
  EXPECT_TRUE(plan.Logged("line 2 has no drawing entity; the drawing was not updated."));
}

TEST(GridSession, SavedDrawingHoldsTheCommittedValues) {
  SolvedPlan plan;
  const auto before = Lines(plan.Doc());
  GridEditor editor(plan.context);
  editor.LoadSewerTable();
  editor.MakeUndoBuffer();
  auto column = [&](int code) {
    for (int c = 1; c < editor.Table().Cols(); ++c) {
      if (std::abs(editor.ColumnCode(c)) == code) return c;
    }
    return -1;
  };
  const int slope = column(32);
  const int groundUp = column(37);
  const int cover = column(58);
  auto edit = [&](int row, int col, const std::string& text) {
    editor.Table().SetCurrent(row, col);
    editor.Click();
    editor.Box().text = text;
    editor.Table().SetCurrent(row, col == 1 ? 2 : 1);
    editor.Click();
  };
  const std::string shownSlope2 = editor.Table().Text(3, slope);
  const std::string shownGround3 = editor.Table().Text(4, groundUp);
  const std::string shownCover4 = editor.Table().Text(5, cover);
  edit(3, slope, "0.0150");
  edit(4, groundUp, "98.70");
  EXPECT_FLOAT_EQ(plan.Record(2).slope, 0.015f);
  editor.Table().SetCurrent(5, cover);
  editor.Delete();
  EXPECT_FLOAT_EQ(plan.Record(4).minCover, 0.0f);
  editor.UndoLastAction();
  // Undo went back to the loaded table, and the records with it.
  EXPECT_EQ(editor.Table().Text(3, slope), shownSlope2);
  EXPECT_FLOAT_EQ(plan.Record(2).slope, static_cast<float>(support::Val(shownSlope2)));
  EXPECT_FLOAT_EQ(plan.Record(3).groundUp, static_cast<float>(support::Val(shownGround3)));
  EXPECT_FLOAT_EQ(plan.Record(4).minCover, static_cast<float>(support::Val(shownCover4)));
  editor.Table().SetCurrent(2, slope);
  editor.Table().SetRowSel(3);
  editor.Paste("0.02\r\n0.03\r\n");
  EXPECT_EQ(editor.UndoCaption(), "Undo: Paste");

  const auto after = Lines(plan.Doc());
  ASSERT_EQ(after.size(), before.size());
  // What may differ: slope (item 10) of lines 1 and 2, the cover (item 11) of line 4, the
  // ground level at the start of line 3 and the end of line 2 (the z of those points).
  std::map<std::pair<int, int>, std::string> expected = {
      {{0, 10}, "0.02"},
      {{1, 10}, "0.03"},
      {{3, 11},
       support::NumberText(static_cast<double>(static_cast<float>(support::Val(shownCover4))))},
  };
  for (std::size_t i = 0; i < after.size(); ++i) {
    for (std::size_t k = 0; k < after[i].size(); ++k) {
      const auto found = expected.find({static_cast<int>(i), static_cast<int>(k)});
      if (found != expected.end()) {
        EXPECT_NEAR(support::Val(after[i][k]), support::Val(found->second), 1e-6) << i << "," << k;
        continue;
      }
      const std::size_t zStart = after[i].size() - 4;  // start z
      const std::size_t zEnd = after[i].size() - 1;    // end z
      if ((i == 2 && k == zStart) || (i == 1 && k == zEnd)) {
        EXPECT_NEAR(support::Val(after[i][k]), support::Val(shownGround3), 1e-6);
        continue;
      }
      EXPECT_EQ(after[i][k], before[i][k]) << "line " << i + 1 << " item " << k;
    }
  }
}

}  // namespace
}  // namespace duvra::tables
