// The sample town's profile sheets drawn into its drawing: after the road to Solve, the
// designer's Draw All in Block-Attrib mode puts every sheet into paper space; the drawing, saved,
// passes another DXF reader's audit and loads again with every block, attribute and viewport.
// The sheets' layout is measured in both drawing modes: frames, row headings, reference levels
// and the labels of joining lines each keep their own place.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "acad/drawing_feedback.h"
#include "profile/designer/designer.h"
#include "profile/output/draw_panel.h"
#include "road_support.h"

namespace duvra::e2e {
namespace {

// Paper space's block references with their attributes, and its viewports, as comparable rows.
using InsertRow = std::tuple<std::string, long, long, std::vector<std::string>>;
struct Paper {
  std::vector<InsertRow> inserts;
  std::vector<std::vector<long>> viewports;
  std::set<std::string> definitions;
};
long Milli(double v) { return std::lround(v * 1000); }

Paper PaperOf(cad::Document& d) {
  Paper paper;
  d.PaperSpace().ForEach([&](cad::Entity& e) {
    if (e.Type() == cad::EntityType::Insert) {
      auto& insert = static_cast<cad::Insert&>(e);
      std::vector<std::string> attributes;
      for (cad::Attribute* a : insert.GetAttributes()) {
        attributes.push_back(a->TagString() + "=" + std::string(a->TextString()));
      }
      paper.inserts.emplace_back(support::UpperText(insert.Name()),
                                 Milli(insert.InsertionPoint().x), Milli(insert.InsertionPoint().y),
                                 attributes);
      paper.definitions.insert(support::UpperText(insert.Name()));
    } else if (e.Type() == cad::EntityType::Viewport) {
      auto& v = static_cast<cad::Viewport&>(e);
      if (v.Id() == 1) return;
      paper.viewports.push_back({Milli(v.Center().x), Milli(v.Center().y), Milli(v.Width()),
                                 Milli(v.Height()), Milli(v.ViewCenter().x),
                                 Milli(v.ViewCenter().y), Milli(v.ViewHeight()),
                                 Milli(v.TwistAngle())});
    }
  });
  return paper;
}

// What of a sheet drawn into paper space the layout checks below measure.
struct SheetLayout {
  std::vector<double> rowTops;  // each band's profile-bottom line, where its table rows begin
  std::vector<const cad::Text*> texts;
  std::vector<const cad::Insert*> inserts;
};

SheetLayout LayoutOf(cad::Document& d) {
  SheetLayout sheet;
  d.PaperSpace().ForEach([&](cad::Entity& e) {
    if (e.Type() == cad::EntityType::Text) sheet.texts.push_back(static_cast<cad::Text*>(&e));
    if (e.Type() != cad::EntityType::Insert) return;
    const auto& insert = static_cast<cad::Insert&>(e);
    sheet.inserts.push_back(&insert);
    if (support::UpperText(insert.Name()) == "TABLE") {
      sheet.rowTops.push_back(insert.InsertionPoint().y);
    }
  });
  return sheet;
}

// The table-rows top of the band nearest to a height (bands stand 26 and more apart).
double NearestRowTop(const SheetLayout& sheet, double y) {
  double best = std::numeric_limits<double>::infinity();
  for (double top : sheet.rowTops) {
    if (std::abs(top - y) < std::abs(best - y)) best = top;
  }
  return best;
}

// The one-line texts of a block definition: (text, foot, height).
std::vector<std::tuple<std::string, double, double>> BlockTexts(cad::Document& d,
                                                                std::string_view name) {
  std::vector<std::tuple<std::string, double, double>> texts;
  for (cad::Entity* e : d.Blocks().Find(name)->Entities()) {
    if (e->Type() != cad::EntityType::Text) continue;
    const auto* text = static_cast<const cad::Text*>(e);
    texts.emplace_back(text->TextString(), text->InsertionPoint().y, text->Height());
  }
  return texts;
}

// Block-Attrib sheets: each band's frame reaches past its table; the row headings stand apart,
// whatever width a viewer gives their leading blanks; the reference level stands above the rows
// and off the headings; the labels of joining lines stand above the rows.
void ExpectBlockSheetsApart(cad::Document& d) {
  const SheetLayout sheet = LayoutOf(d);
  ASSERT_FALSE(sheet.rowTops.empty());
  double frame = 0;
  for (cad::Entity* e : d.Blocks().Find("Kadr")->Entities()) {
    if (e->Type() == cad::EntityType::Line) frame = static_cast<cad::Line*>(e)->EndPoint().x;
  }
  std::size_t frames = 0;
  for (const cad::Insert* kadr : sheet.inserts) {
    if (support::UpperText(kadr->Name()) != "KADR") continue;
    ++frames;
    const double rowTop = kadr->InsertionPoint().y + 10;
    for (const cad::Insert* table : sheet.inserts) {
      const std::string name = support::UpperText(table->Name());
      if (std::abs(table->InsertionPoint().y - rowTop) > 1e-6) continue;
      if (name != "TABLE" && name != "TEXT1") continue;
      const double right =
          table->InsertionPoint().x + (name == "TABLE" ? table->XScaleFactor() : 0.0);
      EXPECT_LE(right, kadr->InsertionPoint().x + frame + 1e-6)
          << name << " beyond the sheet frame at y " << kadr->InsertionPoint().y;
    }
  }
  EXPECT_GT(frames, 0u);

  const auto headings = BlockTexts(d, "title");
  for (std::size_t i = 0; i < headings.size(); ++i) {
    for (std::size_t j = i + 1; j < headings.size(); ++j) {
      const auto& [a, ya, ha] = headings[i];
      const auto& [b, yb, hb] = headings[j];
      EXPECT_TRUE(ya + ha <= yb + 1e-6 || yb + hb <= ya + 1e-6)
          << "headings \"" << a << "\" and \"" << b << "\" share a line";
    }
  }
  std::size_t references = 0;
  for (const cad::Text* text : sheet.texts) {
    // The reference level: a level with two decimals, 0.6 high.
    const std::string level(text->TextString());
    if (std::abs(text->Height() - 0.6) > 1e-9 || level.size() < 4 ||
        level[level.size() - 3] != '.' ||
        level.find_first_not_of("-.0123456789") != std::string::npos) {
      continue;
    }
    ++references;
    const double y = text->InsertionPoint().y;
    const double rowTop = NearestRowTop(sheet, y);
    EXPECT_GE(y, rowTop) << text->TextString() << " stands in the table's rows";
    for (const auto& [heading, foot, height] : headings) {
      EXPECT_TRUE(y >= rowTop + foot + height || y + 0.6 <= rowTop + foot)
          << text->TextString() << " over the heading " << heading;
    }
  }
  EXPECT_GT(references, 0u);
  std::size_t joins = 0;
  for (const cad::Insert* from : sheet.inserts) {
    if (support::UpperText(from->Name()) != "FROM") continue;
    ++joins;
    for (cad::Attribute* a : from->GetAttributes()) {
      const double y = a->InsertionPoint().y;
      EXPECT_GE(y, NearestRowTop(sheet, y)) << a->TextString() << " runs into the table's rows";
    }
  }
  EXPECT_GT(joins, 0u) << "the town's sheets have joining lines";
}

// The road to Solve, then View: the designer open on the town's sheets.
struct TownSheets {
  std::unique_ptr<Program> program;
  std::unique_ptr<acad::DrawingFeedback> feedback;
  std::unique_ptr<profile::designer::Designer> designer;
};

void OpenTownSheets(const fs::path& drawing, const fs::path& folder, TownSheets& town) {
  std::string transcript;
  town.program = std::make_unique<Program>(drawing, folder / "duvra.cfg");
  Program& program = *town.program;
  program.RoadToSolve(transcript);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  program.Click(Control::View);
  town.feedback = std::make_unique<acad::DrawingFeedback>(program.session.drawing, program.ui);
  town.designer = std::make_unique<profile::designer::Designer>(
      program.session, *town.feedback, model::ProgramFolders{folder, folder});
  ASSERT_TRUE(town.designer->Open()) << program.ui.Said();
}

TEST_F(Road, TheTownsBlockAttribSheetsAreSavedWithItsDrawing) {
  TownSheets town;
  OpenTownSheets(drawing_, folder_, town);
  ASSERT_FALSE(HasFatalFailure());
  Program& program = *town.program;
  session::Session& s = program.session;
  acad::DrawingFeedback& feedback = *town.feedback;
  profile::designer::Designer& designer = *town.designer;
  const int sheets = designer.SheetCount();
  ASSERT_GT(sheets, 1);

  // The user picks the point (0, 0) in the drawing's layout.
  RecordingUi user;
  user.point = ui::Point{0, 0, 0};
  profile::output::DrawPanel panel(designer, s, user, feedback);
  panel.Open();
  panel.panel.explodeAttributes = false;  // the values stay in the blocks
  program.ui.messages.clear();
  EXPECT_EQ(panel.DrawAllSheets(), sheets);
  EXPECT_TRUE(user.messages.empty());
  EXPECT_TRUE(program.ui.messages.empty()) << program.ui.Said();

  cad::Document& drawing = *s.drawing.acadDoc;
  const Paper drawn = PaperOf(drawing);
  // One sheet frame per band, every sheet named once.
  std::set<std::string> names;
  std::size_t frames = 0;
  for (const auto& [name, x, y, attributes] : drawn.inserts) {
    if (name != "KADR") continue;
    ++frames;
    for (const std::string& a : attributes) {
      if (a.rfind("DWG=", 0) == 0) names.insert(a);
    }
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(sheets));
  EXPECT_GE(frames, static_cast<std::size_t>(sheets));
  for (const char* block : {"TABLE", "TEXT1", "TEXT2", "KADR", "NORTH", "KEYPLAN"}) {
    EXPECT_TRUE(drawn.definitions.count(block)) << block;
  }
  EXPECT_FALSE(drawn.viewports.empty());
  ExpectBlockSheetsApart(drawing);

  dxf::SaveDxf(drawing, drawing_.string());
  if (ReaderAvailable(EzdxfAvailable(), "python3-ezdxf")) {
    EXPECT_EQ(EzdxfAuditErrors(drawing_), "") << "ezdxf's audit of the saved drawing";
  }
  dxf::ReadResult reread = dxf::LoadDxf(drawing_.string());
  ASSERT_NE(reread.document, nullptr);
  const Paper loaded = PaperOf(*reread.document);
  EXPECT_EQ(loaded.inserts, drawn.inserts);
  EXPECT_EQ(loaded.viewports, drawn.viewports);
}

// Line-Text sheets: the row headings that stand at one x stand apart, and the labels of joining
// lines stand above the headings of their band's table.
TEST_F(Road, TheTownsLineTextSheetsKeepTheirLabelsApart) {
  TownSheets town;
  OpenTownSheets(drawing_, folder_, town);
  ASSERT_FALSE(HasFatalFailure());
  session::Session& s = town.program->session;
  RecordingUi user;
  user.point = ui::Point{0, 0, 0};
  profile::output::DrawPanel panel(*town.designer, s, user, *town.feedback);
  panel.Open();
  panel.ChooseLineText();
  EXPECT_EQ(panel.DrawAllSheets(), town.designer->SheetCount());

  const SheetLayout sheet = LayoutOf(*s.drawing.acadDoc);
  std::vector<const cad::Text*> headings, joins;
  for (const cad::Text* text : sheet.texts) {
    if (std::abs(text->Height() - 0.35) < 1e-9) headings.push_back(text);
    if (text->TextString().rfind("FROM ", 0) == 0 && std::abs(text->Rotation()) > 1) {
      joins.push_back(text);
    }
  }
  ASSERT_FALSE(headings.empty());
  for (const cad::Text* a : headings) {
    for (const cad::Text* b : headings) {
      // Every cell of a row on the band's first line writes its heading again, in one place.
      if (a >= b || a->TextString() == b->TextString()) continue;
      if (std::abs(a->InsertionPoint().x - b->InsertionPoint().x) > 1e-6) continue;
      EXPECT_GE(std::abs(a->InsertionPoint().y - b->InsertionPoint().y), 0.35 - 1e-6)
          << "headings \"" << a->TextString() << "\" and \"" << b->TextString()
          << "\" share a line";
    }
  }
  ASSERT_FALSE(joins.empty()) << "the town's sheets have joining lines";
  for (const cad::Text* join : joins) {
    const double y = join->InsertionPoint().y;
    double topHeading = -std::numeric_limits<double>::infinity();
    for (const cad::Text* heading : headings) {
      const double foot = heading->InsertionPoint().y;
      if (std::abs(foot - y) < 10) topHeading = std::max(topHeading, foot);
    }
    EXPECT_GE(y, topHeading + 0.35) << join->TextString() << " runs into its table";
  }
}

// Sheets of a profile layout of one-line branches of the given lengths, in row order, by the
// layout's rule: a band of limit `limit` takes the next branch that fits among the next three
// (its length, the band's pipe and an allowance per branch strictly under the limit), a band is
// closed when none fits, two passes; a sheet holds `bandsPerSheet` bands.
int SheetsOfOneLineBranches(const std::vector<double>& lengths, double limit, double allowance,
                            int bandsPerSheet) {
  const int count = static_cast<int>(lengths.size());
  std::vector<bool> placed(static_cast<std::size_t>(count) + 3, false);
  double pipe = 0.0;
  int lines = 0, branches = 0, bands = 0;
  for (int pass = 1; pass <= 2; ++pass) {
    for (int b = 0; b < count; ++b) {
      bool fitted = false;
      for (int c = b; c < std::min(b + 3, count) && !fitted; ++c) {
        const auto k = static_cast<std::size_t>(c);
        if (placed[k] || !(lengths[k] + pipe + branches * allowance < limit)) continue;
        placed[k] = fitted = true;
        ++branches;
        ++lines;
        pipe += lengths[k];
      }
      if (!fitted && lines > 0) {
        ++bands;
        pipe = 0.0;
        lines = branches = 0;
        --b;
      }
    }
  }
  if (lines > 0) ++bands;
  return (bands + bandsPerSheet - 1) / bandsPerSheet;
}

// The town with a lateral name of its own on every line ("L" and its start manhole, written into
// each line's record before Get Data): every line starts a branch, every line is on one profile
// position, and View lists as many sheets as the layout of those one-line branches gives, in the
// designer's order by lateral name.
// The road to Solve on the town, with the lateral name of each sewer line set from its "SEWER"
// record by `nameOf` before Get Data.
void SolveWithLateralNames(Program& program, std::string& transcript,
                           const std::function<std::string(const cad::XData&)>& nameOf) {
  for (Control step : {Control::Start, Control::Edit, Control::Match, Control::ByLen,
                       Control::Mhname, Control::ElvSet, Control::Gelv, Control::Region}) {
    program.Click(step);
    transcript += "\n== " + std::string(panel::Spec(step).caption) + "\n" + program.ui.Said();
  }
  program.Drawing().ModelSpace().ForEach([&](cad::Entity& e) {
    if (e.Type() != cad::EntityType::Line || support::UpperText(e.Layer()) != "SEWER") return;
    cad::XData sewer = e.GetXData("SEWER");
    if (sewer.Size() > 8) sewer.values[8] = cad::Value(nameOf(sewer));
    e.SetXData(sewer);
  });
  for (Control step : {Control::GetData, Control::Project}) {
    program.Click(step);
    transcript += "\n== " + std::string(panel::Spec(step).caption) + "\n" + program.ui.Said();
  }
  program.TypeCriteria();
  program.DiameterAndSolve(transcript);
}

// How many profile positions of the designer's sheets show each line (index 0 unused).
std::vector<int> PositionsOfEachLine(const session::Session& s) {
  const int lineCount = s.network.lineCount;
  std::vector<int> positions(static_cast<std::size_t>(lineCount) + 1, 0);
  for (std::size_t p = 1; p < s.engine.links.size(); ++p) {
    const int line = s.engine.links[p].profileLine;
    if (line >= 1 && line <= lineCount) ++positions[static_cast<std::size_t>(line)];
  }
  return positions;
}

TEST_F(Road, ATownWithANameOnEveryLineHasEveryLineOnASheet) {
  Program program(drawing_, folder_ / "duvra.cfg");
  std::string transcript;
  SolveWithLateralNames(program, transcript,
                        [](const cad::XData& sewer) { return "L" + sewer.Text(1); });
  ASSERT_FALSE(HasFatalFailure()) << transcript;
  session::Session& s = program.session;
  const int lineCount = s.network.lineCount;
  ASSERT_GT(lineCount, 100);
  std::set<std::string> names;
  for (int k = 1; k <= lineCount; ++k) names.insert(s.network.sewerLines[k].lateralName.Trimmed());
  ASSERT_EQ(names.size(), static_cast<std::size_t>(lineCount)) << "a name of its own on each line";

  program.Click(Control::View);
  acad::DrawingFeedback feedback(s.drawing, program.ui);
  profile::designer::Designer designer(s, feedback, model::ProgramFolders{folder_, folder_});
  ASSERT_TRUE(designer.Open()) << program.ui.Said();
  EXPECT_EQ(s.engine.branchCount, lineCount);
  for (int p = 1; p <= lineCount; ++p) {
    const int line = s.engine.links[static_cast<std::size_t>(p)].profileLine;
    ASSERT_TRUE(line >= 1 && line <= lineCount) << "position " << p;
  }
  const std::vector<int> positions = PositionsOfEachLine(s);
  for (int k = 1; k <= lineCount; ++k) EXPECT_EQ(positions[k], 1) << "line " << k;

  // The designer orders the branches by rising name: here the lines by their names.
  std::vector<std::pair<std::string, double>> byName;
  for (int k = 1; k <= lineCount; ++k) {
    const model::SewerLine& line = s.network.sewerLines[k];
    byName.emplace_back(line.lateralName.Trimmed(), line.length);
  }
  std::sort(byName.begin(), byName.end());
  std::vector<double> lengths;
  for (const auto& [name, length] : byName) lengths.push_back(length);
  // The band limit and branch allowance of the sheet type, two bands a sheet at scale 0.5.
  const int type = s.settings.sheetLayoutType;
  const model::StyleRow& sheeting = s.settings.styleRows[26];
  const double limit = type == 0   ? 700.0
                       : type == 2 ? 280.0
                       : type == 3 ? std::nearbyint(sheeting.rotation)
                                   : 1400.0;
  const double allowance = type == 2 || type == 4 ? 60.0 : 50.0;
  const double scale = sheeting.divideLength == 0.0f ? 0.5 : sheeting.divideLength;
  const int expected = SheetsOfOneLineBranches(lengths, limit, allowance, scale == 0.5 ? 2 : 1);
  EXPECT_EQ(designer.SheetCount(), expected)
      << "type " << type << ", scale " << scale << ", " << lineCount << " lines";
  EXPECT_GT(expected, 1);
}

// The town with its lateral names typed by hand from two names at random, as in a workbook
// filled by hand: lines of one name meet lines of that name at many manholes. Every line is on
// one profile position of the designer's sheets, and neither the Solve nor the designer says a
// line is left out.
TEST_F(Road, ATownWithTwoNamesAtRandomHasEveryLineOnOneSheet) {
  Program program(drawing_, folder_ / "duvra.cfg");
  std::string transcript;
  std::mt19937 random(7);
  SolveWithLateralNames(program, transcript, [&](const cad::XData&) {
    return std::string(random() % 2 == 0 ? "A" : "B");
  });
  ASSERT_FALSE(HasFatalFailure()) << transcript;
  session::Session& s = program.session;
  const int lineCount = s.network.lineCount;
  ASSERT_GT(lineCount, 100);
  // Lines of one name meeting in a line of that name: the case at stake.
  int meetings = 0;
  for (int k = 1; k <= lineCount; ++k) {
    const engine::LineLink& link = s.engine.links[static_cast<std::size_t>(k)];
    const auto name = [&](int line) { return s.network.sewerLines[line].lateralName.Trimmed(); };
    if (link.downLine > 0 && link.sideLine1 > k && name(k) == name(link.downLine) &&
        name(link.sideLine1) == name(link.downLine)) {
      ++meetings;
    }
  }
  EXPECT_GT(meetings, 5);

  program.Click(Control::View);
  acad::DrawingFeedback feedback(s.drawing, program.ui);
  profile::designer::Designer designer(s, feedback, model::ProgramFolders{folder_, folder_});
  ASSERT_TRUE(designer.Open()) << program.ui.Said();
  const std::vector<int> positions = PositionsOfEachLine(s);
  int onNoSheet = 0;
  int onSeveral = 0;
  for (int k = 1; k <= lineCount; ++k) {
    onNoSheet += positions[static_cast<std::size_t>(k)] == 0 ? 1 : 0;
    onSeveral += positions[static_cast<std::size_t>(k)] > 1 ? 1 : 0;
  }
  EXPECT_EQ(onNoSheet, 0);
  EXPECT_EQ(onSeveral, 0);
  const std::string said = transcript + program.ui.Said();
  EXPECT_EQ(said.find("in no branch"), std::string::npos) << said;
  EXPECT_EQ(said.find("Error in sheetting"), std::string::npos) << said;
}

}  // namespace
}  // namespace duvra::e2e
