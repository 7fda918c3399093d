// Block-Attrib sheets saved with the drawing: a two-sheet network drawn with Draw All, saved as
// DXF and read back by an independent DXF library (python3-ezdxf) and by our own reader: the
// blocks carry the attribute values the sheets gave them, the key-plan viewports their centre,
// size, view and twist, and the library's audit finds no error.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cad/block.h"
#include "cad/dxf/dxf_file.h"
#include "cad/entity.h"
#include "duvra_fixtures.h"
#include "profile/designer/designer_fixture.h"
#include "profile/output/draw_panel.h"
#include "support/fixed_text.h"
#include "support/numbers.h"
#include "ui/testing/scripted_service.h"
#include "command_test_support/independent_readers.h"

namespace duvra::profile::output {
namespace {

using designer::testing::SolvedBranchTest;
using ui::testing::ScriptedService;

using duvra::testing::EzdxfAvailable;

// Flattens paper space into a PaperView, once from the drawing in memory and once from each reader
// of the saved file, and compares the views. ReadDocument builds it from a cad::Document;
// ReadWithEzdxf builds it from the tab-separated lines a Python script prints, which Fields
// splits. ExpectSame goes by position, so both readers must deliver the entities in the drawn
// order. Before the save, the drawn view is itself checked against the network's lengths and
// manhole names.
std::vector<std::vector<std::string>> Fields(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    lines.push_back(std::move(fields));
  }
  return lines;
}

// Paper space as the library sees it.
struct PaperView {
  // Stays -1 when no audit line was read, which tells a script that failed from an audit with 0
  // errors.
  int auditErrors = -1;
  int count = 0;
  struct Insert {
    std::string name;
    double x = 0, y = 0;
    std::vector<std::pair<std::string, std::string>> attributes;
  };
  std::vector<Insert> inserts;
  // Indices: 0-1 centre, 2-3 width and height, 4-5 view centre, 6 view height, 7 twist in degrees.
  // Both readers have to fill them in this order.
  std::vector<std::array<double, 8>> viewports;  // centre, size, view centre, height, twist
};

PaperView ReadWithEzdxf(const std::string& path) {
  // Error output is merged into the pipe, so a Python traceback shows up in the failure message at
  // the end.
  const std::string command = "/usr/bin/python3 " + std::string(DUVRA_FIXTURES) +
                              "/profile/paper_space_with_ezdxf.py '" + path + "' 2>&1";
  // If popen fails, the pointer is null: the read loop is skipped, pclose is not called, and the
  // empty output leaves auditErrors at -1.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  std::array<char, 4096> buffer;
  while (pipe && std::fgets(buffer.data(), buffer.size(), pipe.get())) output += buffer.data();
  PaperView view;
  // Fields returns at least one field even for an empty line, so f[0] exists. Lines of another
  // shape are passed over.
  for (const auto& f : Fields(output)) {
    if (f[0] == "audit" && f.size() == 2) view.auditErrors = std::stoi(f[1]);
    if (f[0] == "count" && f.size() == 2) view.count = std::stoi(f[1]);
    // Name, x and y come first, then one tag=value field per attribute; four fields are an insert
    // without attributes.
    if (f[0] == "insert" && f.size() >= 4) {
      PaperView::Insert insert{f[1], std::stod(f[2]), std::stod(f[3]), {}};
      for (size_t i = 4; i < f.size(); ++i) {
        // Cuts at the first equals sign, so a value may contain more of them: "A=b=c" gives tag
        // "A" and value "b=c".
        const size_t eq = f[i].find('=');
        insert.attributes.emplace_back(f[i].substr(0, eq), f[i].substr(eq + 1));
      }
      view.inserts.push_back(std::move(insert));
    }
    if (f[0] == "viewport" && f.size() == 9) {
      std::array<double, 8> v{};
      for (size_t i = 0; i < 8; ++i) v[i] = std::stod(f[i + 1]);
      view.viewports.push_back(v);
    }
  }
  EXPECT_GE(view.auditErrors, 0) << output;
  return view;
}

// The same from a drawing of ours.
PaperView ReadDocument(cad::Document& d) {
  PaperView view;
  d.PaperSpace().ForEach([&](cad::Entity& e) {
    // Viewport 1 is paper space itself in DXF, not a window drawn by a sheet; counting it could
    // make a reread drawing differ from the drawn one.
    if (e.Type() == cad::EntityType::Viewport && static_cast<cad::Viewport&>(e).Id() == 1) return;
    ++view.count;
    if (e.Type() == cad::EntityType::Insert) {
      auto& insert = static_cast<cad::Insert&>(e);
      PaperView::Insert out{
          insert.Name(), insert.InsertionPoint().x, insert.InsertionPoint().y, {}};
      for (cad::Attribute* a : insert.GetAttributes()) {
        out.attributes.emplace_back(a->TagString(), a->TextString());
      }
      view.inserts.push_back(std::move(out));
    }
    if (e.Type() == cad::EntityType::Viewport) {
      auto& v = static_cast<cad::Viewport&>(e);
      if (v.Id() == 1) return;
      // Our twist is in radians and the view keeps degrees: pi / 2 becomes 90.
      view.viewports.push_back({v.Center().x, v.Center().y, v.Width(), v.Height(), v.ViewCenter().x,
                                v.ViewCenter().y, v.ViewHeight(),
                                v.TwistAngle() * 180 / std::numbers::pi});
    }
  });
  return view;
}

void ExpectSame(const PaperView& read, const PaperView& drawn) {
  EXPECT_EQ(read.count, drawn.count);
  ASSERT_EQ(read.inserts.size(), drawn.inserts.size());
  for (size_t i = 0; i < drawn.inserts.size(); ++i) {
    SCOPED_TRACE(drawn.inserts[i].name + " #" + std::to_string(i));
    // Block names do not depend on case, so a reader may return them in another one; the
    // attributes below must match exactly, order included.
    EXPECT_EQ(support::UpperText(read.inserts[i].name), support::UpperText(drawn.inserts[i].name));
    EXPECT_NEAR(read.inserts[i].x, drawn.inserts[i].x, 1e-9);
    EXPECT_NEAR(read.inserts[i].y, drawn.inserts[i].y, 1e-9);
    EXPECT_EQ(read.inserts[i].attributes, drawn.inserts[i].attributes);
  }
  ASSERT_EQ(read.viewports.size(), drawn.viewports.size());
  for (size_t i = 0; i < drawn.viewports.size(); ++i) {
    for (size_t k = 0; k < 8; ++k) {
      EXPECT_NEAR(read.viewports[i][k], drawn.viewports[i][k], 1e-6)
          << "viewport " << i << " value " << k;
    }
  }
}

class PaperSpaceDxfTest : public SolvedBranchTest {
 protected:
  PaperSpaceDxfTest() : SolvedBranchTest("paperdxf") {}
  ScriptedService ui;
  // Declared after ui because members are built in order and the panel is given ui.
  DrawPanel panel{designer, session, ui, feedback};
};

TEST_F(PaperSpaceDxfTest, TwoBlockAttribSheetsSurviveSaveInAnotherLibraryAndOurs) {
  BuildAndSolve(40);
  ASSERT_TRUE(designer.Open());
  ASSERT_EQ(designer.SheetList().size(), 2u) << "the fixture's two sheets";
  cad::Document& drawing = session.cad.ActiveDocument();
  session.drawing.acadDoc = &drawing;
  // With this on, the values would go into separate texts and the block attributes would keep
  // their defaults.
  panel.panel.explodeAttributes = false;
  // One insertion point is queued for both sheets.
  ui.expectPoint("Enter Insertion point: ", ui::Point{0, 0, 0});
  ASSERT_EQ(panel.DrawAllSheets(), 2);
  for (const std::string& message : feedback.messages) EXPECT_NE(message.rfind("Err#", 0), 0u);
  const PaperView drawn = ReadDocument(drawing);

  // The sheet frames: one per band, numbered by sheet, their lengths summing to the network's.
  std::set<std::string> sheets;
  double length = 0;
  for (const PaperView::Insert& insert : drawn.inserts) {
    if (support::UpperText(insert.name) != "KADR") continue;
    for (const auto& [tag, value] : insert.attributes) {
      // A set, because a sheet with several bands repeats its number in each frame.
      if (tag == "DWG") sheets.insert(value);
      if (support::UpperText(tag).rfind("LEN", 0) == 0) length += support::Val(value);
    }
  }
  const std::string first = support::NumberText(designer.state.shownFirstSheet);
  const std::string second = support::NumberText(designer.state.shownFirstSheet + 1);
  EXPECT_EQ(sheets, (std::set<std::string>{"DWG#" + first, "DWG#" + second}));
  double total = 0;
  for (int i = 1; i <= session.network.lineCount; ++i) total += L(i).length;
  // Allows half a unit per line, as the lengths are read back from attribute text: 40 lines may
  // differ by 20.
  EXPECT_NEAR(length, total, session.network.lineCount * 0.5);
  // The manhole cells carry the manhole names of the network.
  std::set<std::string> values;
  for (const PaperView::Insert& insert : drawn.inserts) {
    for (const auto& attribute : insert.attributes)
      values.insert(support::TrimText(attribute.second));
  }
  for (int i = 1; i <= session.network.lineCount; ++i) {
    EXPECT_TRUE(values.count(L(i).fromManhole.Trimmed())) << L(i).fromManhole.Trimmed();
  }
  // Without a viewport the comparisons below would pass without testing one.
  ASSERT_FALSE(drawn.viewports.empty());

  const std::filesystem::path file = folder / "sheets.dxf";
  dxf::SaveDxf(drawing, file.string());
  {
    SCOPED_TRACE("our reader");
    dxf::ReadResult reread = dxf::LoadDxf(file.string());
    ASSERT_NE(reread.document, nullptr);
    ExpectSame(ReadDocument(*reread.document), drawn);
  }
  // Placed after our own reader's check, which therefore does not depend on ezdxf being installed.
  DUVRA_REQUIRE_READER(EzdxfAvailable(), "python3-ezdxf");
  SCOPED_TRACE("ezdxf");
  const PaperView read = ReadWithEzdxf(file.string());
  EXPECT_EQ(read.auditErrors, 0);
  ExpectSame(read, drawn);
}

}  // namespace
}  // namespace duvra::profile::output
