// The road past Solve on the sample town, through the same entry points as the buttons: the
// profile designer (one slope raised, one cover lowered), the Output table, the plan annotation
// and plan tools, the workbook out and back in, and the drawing saved and loaded again. Checked as
// an engineer would: the edits hold and the lines below them follow, every record written reads
// back, the files open in another DXF reader, no command leaves an error mark or an unexpected
// message.
//
// With DUVRA_E2E_KEEP naming a folder, what the road wrote is left there under fixed names.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "acad/drawing_feedback.h"
#include "acad/records.h"
#include "profile/designer/designer.h"
#include "profile/designer/edits.h"
#include "profile/output/draw_panel.h"
#include "profile/output/dxf_output.h"
#include "profile/output/write_back.h"
#include "drawgen/town_drawing.h"
#include "road_support.h"
#include "support/numbers.h"
#include "tables/grid_editor.h"

namespace duvra::e2e {
namespace {

constexpr float kLevelTolerance = 0.0051f;  // levels are kept to the centimetre

// What the design of one line is, as an engineer reads it off the tables.
struct LineDesign {
  float diameter = 0, slope = 0, invertUp = 0, invertDown = 0, minCover = 0;
};
std::map<std::string, LineDesign> DesignByManhole(const model::NetworkTables& network) {
  std::map<std::string, LineDesign> design;
  for (int k = 1; k <= network.lineCount; ++k) {
    const model::SewerLine& l = network.sewerLines[static_cast<std::size_t>(k)];
    design[l.fromManhole.Trimmed()] = {l.diameter, l.slope, l.invertUp, l.invertDown, l.minCover};
  }
  return design;
}

// Slope x length joins the up and down inverts of every line within half a millimetre, and the
// down inverts are those of the design.
void ExpectSlopesJoinInverts(const model::NetworkTables& network,
                             const std::map<std::string, LineDesign>& design,
                             const std::string& where) {
  SCOPED_TRACE(where);
  constexpr double kJoin = 0.0005;
  for (int k = 1; k <= network.lineCount; ++k) {
    const model::SewerLine& l = network.sewerLines[static_cast<std::size_t>(k)];
    const double fall = double{l.invertUp} - double{l.invertDown};
    EXPECT_NEAR(double{l.slope} * l.length, fall, kJoin) << l.fromManhole.Trimmed();
    const auto found = design.find(l.fromManhole.Trimmed());
    if (found == design.end()) continue;
    EXPECT_NEAR(l.invertDown, found->second.invertDown, kJoin) << l.fromManhole.Trimmed();
  }
}

// The SEWER record of every sewer line.
std::map<const cad::Line*, cad::XData> SewerRecords(cad::Document& drawing) {
  std::map<const cad::Line*, cad::XData> records;
  for (const cad::Line* l : SewerLines(drawing)) records.emplace(l, l->GetXData("SEWER"));
  return records;
}

void ExpectDesignUnchanged(const session::Session& s, const model::SewerLineTable& lines,
                           const engine::LineResultTable& results, const std::string& after) {
  SCOPED_TRACE("after " + after);
  for (int k = 1; k <= s.network.lineCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    EXPECT_TRUE(s.network.sewerLines[i] == lines[i]) << "line " << k;
    EXPECT_EQ(s.engine.results[i].vMax1, results[i].vMax1) << "line " << k;
    EXPECT_EQ(s.engine.results[i].vAvg2, results[i].vAvg2) << "line " << k;
    EXPECT_EQ(s.engine.results[i].vDesign, results[i].vDesign) << "line " << k;
  }
}

std::size_t ErrorMarks(cad::Document& drawing) {
  std::size_t marks = 0;
  drawing.ModelSpace().ForEach([&](const cad::Entity& e) {
    if (support::UpperText(e.Layer()) == "ERROR") ++marks;
  });
  return marks;
}

std::vector<std::string> ReadLines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// What the profile sheets left in paper space.
// Attributes are counted by what they hold: a value, blanks only, or a zero.
struct PaperSheets {
  std::size_t frames = 0, viewports = 0, filledAttributes = 0, blankAttributes = 0,
              zeroAttributes = 0;
  friend bool operator==(const PaperSheets&, const PaperSheets&) = default;
};
PaperSheets CountPaperSheets(cad::Document& drawing) {
  PaperSheets sheets;
  drawing.PaperSpace().ForEach([&](const cad::Entity& e) {
    // The overall viewport of paper space (id 1) is the file's, not a sheet's.
    if (e.Type() == cad::EntityType::Viewport && static_cast<const cad::Viewport&>(e).Id() != 1) {
      ++sheets.viewports;
    }
    if (e.Type() != cad::EntityType::Insert) return;
    const auto& insert = static_cast<const cad::Insert&>(e);
    if (support::UpperText(insert.Name()) == "KADR") ++sheets.frames;
    for (const cad::Attribute* a : insert.GetAttributes()) {
      const std::string value = support::TrimText(a->TextString());
      const std::optional<double> number = support::ParseNumber(value);
      if (value.empty())
        ++sheets.blankAttributes;
      else if (number && *number == 0.0)
        ++sheets.zeroAttributes;
      else
        ++sheets.filledAttributes;
    }
  });
  return sheets;
}

// A line with at least two lines below it: one of the heads of the network, the longest such.
int HeadWithTwoBelow(const session::Session& s, int skip) {
  int best = 0;
  for (int k = 1; k <= s.network.lineCount; ++k) {
    const auto& link = s.engine.links[static_cast<std::size_t>(k)];
    if (k == skip || link.mainUpLine != 0 || link.downLine == 0) continue;
    if (s.engine.links[static_cast<std::size_t>(link.downLine)].downLine == 0) continue;
    if (best == 0 || s.network.sewerLines[static_cast<std::size_t>(k)].length >
                         s.network.sewerLines[static_cast<std::size_t>(best)].length) {
      best = k;
    }
  }
  return best;
}

std::int32_t PositionOf(const session::Session& s, int line) {
  for (std::size_t p = 1; p < s.engine.links.size(); ++p) {
    if (s.engine.links[p].profileLine == line) return static_cast<std::int32_t>(p);
  }
  return 0;
}

// Copies what the road wrote into the folder DUVRA_E2E_KEEP names, under fixed names.
void KeepOutputs(const std::vector<std::pair<fs::path, std::string>>& outputs) {
  const char* keep = std::getenv("DUVRA_E2E_KEEP");
  if (keep == nullptr || *keep == '\0') return;
  fs::create_directories(keep);
  for (const auto& [from, name] : outputs) {
    if (fs::exists(from)) {
      fs::copy_file(from, fs::path(keep) / name, fs::copy_options::overwrite_existing);
    }
  }
}

TEST_F(Road, SecondHalfFromTheDesignerToWorkbooksAndBack) {
  std::string transcript;
  Program program(drawing_, folder_ / "duvra.cfg");
  program.RoadToSolve(transcript);
  ASSERT_FALSE(HasFatalFailure());
  session::Session& s = program.session;
  const int lineCount = s.network.lineCount;
  auto line = [&](int k) -> model::SewerLine& {
    return s.network.sewerLines[static_cast<std::size_t>(k)];
  };
  auto said = [&](Control step) {
    transcript += "\n== " + std::string(panel::Spec(step).caption) + "\n" + program.ui.Said();
  };

  // View: the designer opens at the first sheet.
  program.Click(Control::View);
  ASSERT_EQ(program.view.designersShown, 1);
  acad::DrawingFeedback feedback(s.drawing, program.ui);
  profile::designer::Designer designer(s, feedback, model::ProgramFolders{folder_, folder_});
  ASSERT_TRUE(designer.Open()) << program.ui.Said();
  EXPECT_EQ(designer.state.currentSheet, 0) << "the first entry of the sheet list";
  EXPECT_GT(designer.SheetCount(), 1);
  profile::designer::DesignEdits edits(designer, s, feedback);
  auto select = [&](int k) {
    designer.state.selHigh = designer.state.selLow = PositionOf(s, k);
    ASSERT_NE(designer.state.selHigh, 0) << "line " << k << " is on no profile";
    edits.ShowCurrentLine();
  };

  // One head line's slope raised so far that the line below must go deeper.
  const int steep = HeadWithTwoBelow(s, 0);
  ASSERT_NE(steep, 0);
  const int below = s.engine.links[static_cast<std::size_t>(steep)].downLine;
  const float belowInvertBefore = line(below).invertUp;
  const double wanted =
      (line(steep).invertUp - (belowInvertBefore - 0.3)) / line(steep).length * 1000.0;
  const double perMille = std::ceil(wanted * 10.0) / 10.0;
  ASSERT_GT(perMille, line(steep).slope * 1000.0);
  ASSERT_LT(perMille, 500.0) << "the head line is too short for the test";
  select(steep);
  edits.TypeSlope(support::NumberText(perMille));
  edits.ClickSlope();
  ASSERT_EQ(edits.LastOutcome(), command::Outcome::Done) << program.ui.Said();
  // The slope as typed, but for the lower invert kept to the centimetre.
  EXPECT_NEAR(line(steep).slope, perMille / 1000.0, 0.0051 / line(steep).length);
  EXPECT_NEAR(line(steep).invertDown, line(steep).invertUp - line(steep).slope * line(steep).length,
              kLevelTolerance);
  EXPECT_LT(line(below).invertUp, belowInvertBefore - 0.2f) << "the line below was not redesigned";
  EXPECT_LE(line(below).invertUp, line(steep).invertDown + kLevelTolerance);

  // Another head line laid with less cover than the project asks.
  const int shallow = HeadWithTwoBelow(s, steep);
  ASSERT_NE(shallow, 0);
  select(shallow);
  edits.TypeCover("1");
  edits.ClickCover();
  ASSERT_EQ(edits.LastOutcome(), command::Outcome::Done) << program.ui.Said();
  EXPECT_FLOAT_EQ(line(shallow).minCover, 1.0f);
  EXPECT_NEAR(line(shallow).invertUp,
              line(shallow).groundUp - 1.0f - line(shallow).diameter / 1000.0f, 0.011f)
      << "a head line starts at its own cover";
  CheckDesign(s, kTownMinCover);
  ASSERT_FALSE(HasFailure()) << transcript << program.ui.Said();
  const float steepSlope = line(steep).slope;
  const std::map<std::string, LineDesign> edited = DesignByManhole(s.network);

  // Closing the designer with Yes to " Setdata to Plan": the design into the lines' records.
  {
    auto context = s.Acad(program.ui);
    ASSERT_EQ(profile::output::WriteDesignToSewerRecords(context), command::Outcome::Done)
        << program.ui.Said();
    std::size_t written = 0;
    for (const cad::Line* l : SewerLines(program.Drawing())) {
      const cad::XData sewer = l->GetXData("SEWER");
      const auto found = edited.find(support::TrimText(sewer.Text(1)));
      if (found == edited.end()) continue;
      ++written;
      EXPECT_EQ(acad::ItemFloat(sewer, 9), found->second.diameter) << found->first;
      EXPECT_EQ(acad::ItemFloat(sewer, 10), found->second.slope) << found->first;
      EXPECT_EQ(acad::ItemFloat(sewer, 11), found->second.minCover) << found->first;
      EXPECT_EQ(acad::ItemFloat(sewer, 14), found->second.invertUp) << found->first;
    }
    EXPECT_EQ(written, static_cast<std::size_t>(lineCount));
  }

  // From the profile window's toolbar: DXF of all sheets into one profile DXF file.
  const fs::path profiles = folder_ / "profiles.dxf";
  program.ui.fileName = profiles.string();
  EXPECT_EQ(profile::output::WriteAllSheetsDxf(designer, program.ui, feedback),
            command::Outcome::Done)
      << program.ui.Said();
  program.ui.fileName.clear();
  ASSERT_TRUE(fs::exists(profiles));
  std::size_t profileLines = 0, profileTexts = 0;
  {
    const std::vector<std::string> records = ReadLines(profiles);
    for (std::size_t k = 0; k + 1 < records.size(); k += 2) {
      if (support::TrimText(records[k]) != "0") continue;
      const std::string type = support::TrimText(records[k + 1]);
      profileLines += type == "LINE";
      profileTexts += type == "TEXT";
    }
  }
  EXPECT_GT(profileLines, static_cast<std::size_t>(lineCount))
      << "a profile line per pipe at least";
  EXPECT_GT(profileTexts, static_cast<std::size_t>(lineCount));
  if (ReaderAvailable(EzdxfAvailable(), "python3-ezdxf")) {
    EXPECT_EQ(EzdxfAuditErrors(profiles), "") << "ezdxf's audit of the profile DXF";
    // Read as written, without repairs (no undefined line type), and the extents of its header
    // hold every sheet, so that a viewer's page shows them all.
    EXPECT_EQ(EzdxfRepairsAndExtents(profiles), "repairs 0 extents hold\n");
  }
  {
    // The labels of a joining line stand above the ground and invert labels of the manhole they
    // join at: a text is at least 0.6 of its height wide per character.
    const dxf::ReadResult read = dxf::LoadDxf(profiles.string());
    ASSERT_NE(read.document, nullptr);
    std::vector<const cad::Text*> joins, manholes;
    read.document->ModelSpace().ForEach([&](cad::Entity& e) {
      if (e.Type() != cad::EntityType::Text) return;
      const auto* text = static_cast<const cad::Text*>(&e);
      if (text->TextString().rfind("FROM ", 0) == 0) joins.push_back(text);
      if (text->TextString().rfind("G.E. ", 0) == 0) manholes.push_back(text);
    });
    ASSERT_FALSE(joins.empty());
    for (const cad::Text* join : joins) {
      for (const cad::Text* manhole : manholes) {
        if (std::abs(join->InsertionPoint().x - manhole->InsertionPoint().x) > 15) continue;
        const double top =
            manhole->InsertionPoint().y + 0.6 * manhole->Height() * manhole->TextString().size();
        if (std::abs(join->InsertionPoint().y - top) > 100) continue;  // another band
        EXPECT_GE(join->InsertionPoint().y, top)
            << join->TextString() << " over " << manhole->TextString();
      }
    }
  }

  // From the profile window's toolbar: Draw, then Draw All into paper space as blocks with their
  // attributes, one sheet above the other from the picked point. "Explode Attrib" is unticked:
  // ticked (its default), the values stand as plain texts and the attributes keep their defaults.
  {
    profile::output::DrawPanel draw(designer, s, program.ui, feedback);
    draw.Open();
    draw.panel.explodeAttributes = false;
    program.ui.point = ui::Point{1000.0, 2000.0, 0.0};
    EXPECT_EQ(draw.DrawAllSheets(), designer.SheetCount()) << program.ui.Said();
    program.ui.point.reset();
    draw.Close();
  }
  const PaperSheets drawn = CountPaperSheets(program.Drawing());
  const std::size_t sheetFrames = drawn.frames, viewports = drawn.viewports,
                    filledAttributes = drawn.filledAttributes;
  // A sheet frame for each of a sheet's one or two bands.
  EXPECT_GE(sheetFrames, static_cast<std::size_t>(designer.SheetCount()));
  EXPECT_LE(sheetFrames, 2u * static_cast<std::size_t>(designer.SheetCount()));
  EXPECT_GE(viewports, static_cast<std::size_t>(designer.SheetCount())) << "key-plan windows";
  EXPECT_GT(filledAttributes, static_cast<std::size_t>(lineCount))
      << "attributes left empty: " << drawn.blankAttributes << " blank, " << drawn.zeroAttributes
      << " zero";
  said(Control::View);

  // The Output table and its comma-separated file beside the drawing: one row per line. Pressed
  // twice, it prints the same numbers and leaves the design as it was.
  const model::SewerLineTable linesBeforeOutput = s.network.sewerLines;
  const engine::LineResultTable resultsBeforeOutput = s.engine.results;
  auto context = s.Acad(program.ui);
  fs::path csv;
  std::vector<std::string> firstCsv;
  for (int press = 1; press <= 2; ++press) {
    program.Click(Control::Output);
    ASSERT_FALSE(program.view.tablesShown.empty());
    EXPECT_EQ(program.view.tablesShown.back(), session::TableRequest::Output);
    {
      tables::GridEditor output(context);
      output.LoadOutputTable();
      csv = output.OutputFileName();
      EXPECT_EQ(output.Table().Rows() - tables::Grid::kFixedRows, lineCount);
    }
    ASSERT_FALSE(csv.empty());
    ASSERT_TRUE(fs::exists(csv)) << csv;
    if (press == 1) firstCsv = ReadLines(csv);
  }
  EXPECT_TRUE(ReadLines(csv) == firstCsv) << "a second Output printed other numbers";
  ExpectDesignUnchanged(s, linesBeforeOutput, resultsBeforeOutput, "Output");
  EXPECT_GE(ReadLines(csv).size(), static_cast<std::size_t>(lineCount));
  const fs::path depthReport = folder_ / "town.out";
  ASSERT_TRUE(fs::exists(depthReport)) << "the depth report beside the drawing";
  {
    // Its rows by diameter end in the total length of that diameter: together the network's.
    std::set<long> diameters;
    double networkLength = 0;
    for (int k = 1; k <= lineCount; ++k) {
      diameters.insert(std::lround(line(k).diameter));
      networkLength += line(k).length;
    }
    double reported = 0;
    std::size_t rows = 0;
    for (const std::string& row : ReadLines(depthReport)) {
      std::istringstream words(row);
      std::vector<std::string> fields;
      for (std::string w; words >> w;) fields.push_back(w);
      if (fields.size() < 3 || fields[0].find_first_not_of("0123456789") != std::string::npos ||
          diameters.count(std::stol(fields[0])) == 0) {
        continue;
      }
      ++rows;
      reported += std::stod(fields.back());
    }
    EXPECT_EQ(rows, diameters.size()) << "a row per diameter laid";
    EXPECT_NEAR(reported, networkLength, 0.01 * static_cast<double>(rows) + 0.01);
  }
  said(Control::Output);

  // Out To file: the table report beside the drawing.
  program.Click(Control::OutToFile);
  const fs::path tableReport = folder_ / "town.prn";
  ASSERT_TRUE(fs::exists(tableReport)) << program.ui.Said();
  {
    const std::vector<std::string> report = ReadLines(tableReport);
    std::string all;
    for (const std::string& l : report) all += l + "\n";
    for (const auto& [manhole, design] : edited) {
      EXPECT_NE(all.find(" " + manhole + " "), std::string::npos)
          << "manhole " << manhole << " missing from the table report";
    }
    // Rows are numbered 1 to the number of lines, in every table of the report.
    std::set<int> numbers;
    for (const std::string& row : report) {
      std::istringstream words(row);
      std::string first, from;
      if (!(words >> first >> from) || first.find_first_not_of("0123456789") != std::string::npos ||
          edited.count(from) == 0) {
        continue;
      }
      numbers.insert(std::stoi(first));
    }
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(lineCount));
    EXPECT_EQ(numbers.empty() ? 0 : *numbers.rbegin(), lineCount);
  }
  ExpectDesignUnchanged(s, linesBeforeOutput, resultsBeforeOutput, "Out To file");
  said(Control::OutToFile);

  // Plan annotation and plan tools, each as its button runs it; the Sheet Index page filled
  // before Set Sheet, as the README says.
  for (Control step : {Control::SetData, Control::Direct, Control::DsBlock, Control::SetDataBlock,
                       Control::SetSheet, Control::ColorReset, Control::DepthVelocity}) {
    SCOPED_TRACE(std::string(panel::Spec(step).caption));
    if (step == Control::SetSheet) {
      project::testing::FillProjectPage(s, program.ui, project::Tab::SheetIndex,
                                        project::testing::TownSheetIndex());
    }
    program.Click(step);
    said(step);
  }
  EXPECT_EQ(program.Drawing()
                .EntitiesOfTypeAndLayer({cad::EntityType::Polyline},
                                        program.Drawing().Layers().Find("sheet-index"))
                .size(),
            4u)
      << "the four sheets of the README";
  EXPECT_EQ(ErrorMarks(program.Drawing()), 0u) << transcript;

  // The drawing as the road left it, saved: the workbook is compared with it below.
  dxf::SaveDxf(program.Drawing(), drawing_.string());

  // The workbook out and back in, then Solve on what it holds.
  const fs::path workbook = folder_ / "town.xlsx";
  program.ui.fileName = workbook.string();
  program.Click(Control::SetExcel);
  ASSERT_TRUE(fs::exists(workbook)) << program.ui.Said();
  said(Control::SetExcel);
  program.Click(Control::GetExcel);
  said(Control::GetExcel);
  ASSERT_EQ(s.network.lineCount, lineCount) << transcript;
  EXPECT_EQ(line(steep).slope, steepSlope) << "the workbook keeps the edited slope";
  EXPECT_FLOAT_EQ(line(shallow).minCover, 1.0f) << "the workbook keeps the edited cover";
  // The workbook carries the design: it is solved as loaded, and its slopes join its inverts.
  EXPECT_EQ(s.engine.solveState, 2) << program.ui.Said();
  ExpectSlopesJoinInverts(s.network, edited, "the workbook");
  const int designersBefore = program.view.designersShown;
  program.Click(Control::View);
  EXPECT_EQ(program.view.designersShown, designersBefore + 1) << program.ui.Said();
  program.Click(Control::Solve);
  ASSERT_TRUE(program.controller.CommandEnabled(Control::View)) << program.ui.Said();
  said(Control::Solve);
  CheckDesign(s, kTownMinCover);
  const std::map<std::string, LineDesign> fromWorkbook = DesignByManhole(s.network);

  // The saved drawing loaded again: every line's SEWER record holds the design Set Data wrote,
  // and the drawing designs to the same pipes as the workbook did.
  {
    Program again(drawing_, folder_ / "duvra.cfg");
    EXPECT_EQ(ErrorMarks(again.Drawing()), 0u);
    const PaperSheets reloaded = CountPaperSheets(again.Drawing());
    EXPECT_TRUE(reloaded == drawn)
        << "the sheets in paper space: frames " << reloaded.frames << " of " << drawn.frames
        << ", viewports " << reloaded.viewports << " of " << drawn.viewports
        << ", filled attributes " << reloaded.filledAttributes << " of " << drawn.filledAttributes;
    std::size_t read = 0;
    for (const cad::Line* l : SewerLines(again.Drawing())) {
      const cad::XData sewer = l->GetXData("SEWER");
      ASSERT_TRUE(sewer.Present());
      const auto found = edited.find(support::TrimText(sewer.Text(1)));
      if (found == edited.end()) continue;
      ++read;
      SCOPED_TRACE("manhole " + found->first);
      EXPECT_EQ(acad::ItemFloat(sewer, 9), found->second.diameter);
      EXPECT_EQ(acad::ItemFloat(sewer, 10), found->second.slope);
      EXPECT_EQ(acad::ItemFloat(sewer, 11), found->second.minCover);
      EXPECT_EQ(acad::ItemFloat(sewer, 14), found->second.invertUp);
    }
    EXPECT_EQ(read, static_cast<std::size_t>(lineCount));

    // The designed drawing viewed and reported on again, without a new design: Get Data, Qsolve,
    // View, Out To file and Set Data keep every SEWER item as the drawing held it.
    const std::map<const cad::Line*, cad::XData> recordsBefore = SewerRecords(again.Drawing());
    for (Control step : {Control::Start, Control::GetData, Control::Qsolve}) again.Click(step);
    ASSERT_EQ(again.session.engine.solveState, 2) << again.ui.Said();
    ExpectSlopesJoinInverts(again.session.network, edited, "the reopened drawing");
    again.Click(Control::View);
    EXPECT_EQ(again.view.designersShown, 1) << again.ui.Said();
    fs::remove(tableReport);
    again.Click(Control::OutToFile);
    EXPECT_TRUE(fs::exists(tableReport)) << again.ui.Said();
    again.Click(Control::SetData);
    const std::map<const cad::Line*, cad::XData> recordsAfter = SewerRecords(again.Drawing());
    ASSERT_EQ(recordsAfter.size(), recordsBefore.size());
    for (const auto& [entity, record] : recordsBefore) {
      const auto after = recordsAfter.find(entity);
      ASSERT_NE(after, recordsAfter.end());
      ASSERT_EQ(after->second.Size(), record.Size());
      for (std::size_t k = 0; k < record.Size(); ++k) {
        EXPECT_TRUE(after->second.values[k] == record.values[k])
            << "SEWER item " << k << " of " << support::TrimText(record.Text(1));
      }
    }
    EXPECT_EQ(again.ui.Said().find("not solved"), std::string::npos) << again.ui.Said();

    for (Control step : {Control::GetData, Control::Solve}) again.Click(step);
    ASSERT_TRUE(again.controller.CommandEnabled(Control::View)) << again.ui.Said();
    const std::map<std::string, LineDesign> fromDrawing = DesignByManhole(again.session.network);
    ASSERT_EQ(fromDrawing.size(), fromWorkbook.size());
    for (const auto& [manhole, design] : fromDrawing) {
      SCOPED_TRACE("manhole " + manhole);
      const auto found = fromWorkbook.find(manhole);
      ASSERT_NE(found, fromWorkbook.end());
      EXPECT_EQ(found->second.diameter, design.diameter);
      EXPECT_NEAR(found->second.invertUp, design.invertUp, kLevelTolerance);
      EXPECT_NEAR(found->second.invertDown, design.invertDown, kLevelTolerance);
    }
  }
  if (ReaderAvailable(EzdxfAvailable(), "python3-ezdxf")) {
    EXPECT_EQ(EzdxfAuditErrors(drawing_), "") << "ezdxf's audit of the saved drawing";
  }
  KeepOutputs({{drawing_, "designed.dxf"},
               {profiles, "profiles.dxf"},
               {tableReport, "designed.prn"},
               {depthReport, "designed.out"},
               {csv, "designed.csv"},
               {workbook, "designed.xlsx"}});
  // No command said what the road does not expect.
  EXPECT_EQ(transcript.find("rror"), std::string::npos) << transcript;
}

// A town of DUVRA_E2E_LARGE_LINES lines (20,000 unless the variable says otherwise) whose trunk
// needs more than the largest pipe of its diameter table: Solve and a designer edit
// each report every line over capacity once, in one box when more than five are, and mark each
// line once in the drawing.
TEST_F(Road, ALargeTownOverCapacityIsReportedOncePerLine) {
  std::int64_t lines = 20'000;
  if (const char* wanted = std::getenv("DUVRA_E2E_LARGE_LINES"); wanted != nullptr && *wanted)
    lines = std::atoll(wanted);
  const fs::path path = folder_ / "large.dxf";
  {
    cad::Document document;
    drawgen::DrawTown(document, {lines, 5, 1, 4, false});
    dxf::SaveDxf(document, path.string());
  }
  Program program(path, folder_ / "duvra.cfg");
  session::Session& s = program.session;
  for (Control step :
       {Control::Start, Control::Edit, Control::Match, Control::ByLen, Control::Mhname,
        Control::ElvSet, Control::Gelv, Control::Region, Control::GetData, Control::Project}) {
    program.Click(step);
  }
  program.TypeCriteria();
  program.Click(Control::Diameter);
  ASSERT_EQ(s.network.lineCount, lines) << program.ui.Said();
  // The table's three smallest pipes: the trunk needs more.
  ASSERT_GT(s.network.diameterCount, 3);
  s.network.diameterCount = 3;
  program.ui.messages.clear();
  program.Click(Control::Solve);
  ASSERT_TRUE(program.controller.CommandEnabled(Control::View)) << program.ui.Said();

  constexpr std::string_view kHead = "Q/Qf = ";
  constexpr std::string_view kLineTag = "        Line#";
  // The over-capacity boxes of one command: the lines they name, each at most once; one box
  // when more than five lines are over capacity. Returns the count the boxes give.
  auto checkBoxes = [&](const std::vector<std::string>& messages) -> std::size_t {
    std::vector<std::string> boxes;
    for (const std::string& m : messages)
      if (m.find(kHead) != std::string::npos) boxes.push_back(m);
    std::set<int> named;
    for (const std::string& box : boxes) {
      for (std::size_t at = box.find(kLineTag); at != std::string::npos;
           at = box.find(kLineTag, at + 1)) {
        const int line = std::atoi(box.c_str() + at + kLineTag.size());
        EXPECT_TRUE(named.insert(line).second) << "line " << line << " reported twice";
      }
    }
    const bool summary = boxes.size() == 1 && boxes[0].find(" lines in all ") != std::string::npos;
    if (!summary) {
      EXPECT_LE(boxes.size(), 5u);
      for (const std::string& box : boxes) EXPECT_EQ(box.rfind(kHead, 0), 0u) << box;
      return boxes.size();
    }
    EXPECT_EQ(named.size(), 5u) << boxes[0];
    return std::strtoul(boxes[0].c_str() + boxes[0].rfind("... ") + 4, nullptr, 10);
  };
  auto marks49 = [&]() {
    std::size_t marks = 0;
    program.Drawing().ModelSpace().ForEach([&](const cad::Entity& e) {
      if (support::UpperText(e.Layer()) == "ERROR" && e.Color() == 49) ++marks;
    });
    return marks;
  };

  const std::vector<std::string> solveSaid = program.ui.messages;
  const std::size_t overCapacity = checkBoxes(solveSaid);
  EXPECT_GT(overCapacity, 5u) << "the trunk was meant to need more than the largest pipe";
  EXPECT_EQ(marks49(), overCapacity) << "a mark for each line over capacity";

  // The designer: a slope typed on the outfall line of the trunk, which stays over capacity.
  program.ui.messages.clear();
  program.Click(Control::View);
  acad::DrawingFeedback feedback(s.drawing, program.ui);
  profile::designer::Designer designer(s, feedback, model::ProgramFolders{folder_, folder_});
  ASSERT_TRUE(designer.Open()) << program.ui.Said();
  profile::designer::DesignEdits edits(designer, s, feedback);
  int fullest = 0;
  for (int k = 1; k <= s.network.lineCount; ++k) {
    if (fullest == 0 || s.engine.results[static_cast<std::size_t>(k)].qDesign >
                            s.engine.results[static_cast<std::size_t>(fullest)].qDesign)
      fullest = k;
  }
  designer.state.selHigh = designer.state.selLow = PositionOf(s, fullest);
  ASSERT_NE(designer.state.selHigh, 0);
  edits.ShowCurrentLine();
  edits.TypeSlope(support::NumberText(
      s.network.sewerLines[static_cast<std::size_t>(fullest)].slope * 1000.0 + 0.5));
  edits.ClickSlope();
  const std::size_t afterEdit = checkBoxes(program.ui.messages);
  EXPECT_GE(afterEdit, 1u) << "the outfall line stays over capacity";

  // Every sheet of the large town into one profile DXF, which ezdxf reads without a repair.
  const fs::path profiles = folder_ / "large-profiles.dxf";
  program.ui.fileName = profiles.string();
  EXPECT_EQ(profile::output::WriteAllSheetsDxf(designer, program.ui, feedback),
            command::Outcome::Done)
      << program.ui.Said();
  program.ui.fileName.clear();
  if (ReaderAvailable(EzdxfAvailable(), "python3-ezdxf")) {
    EXPECT_EQ(EzdxfRepairsAndExtents(profiles), "repairs 0 extents hold\n");
  }
}

}  // namespace
}  // namespace duvra::e2e
