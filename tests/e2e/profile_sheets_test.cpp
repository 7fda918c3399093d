// The sample town's profile sheets drawn into its drawing: after the road to Solve, the
// designer's Draw All in Block-Attrib mode puts every sheet into paper space; the drawing, saved,
// passes another DXF reader's audit and loads again with every block, attribute and viewport.

#include <map>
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
        attributes.push_back(a->TagString() + "=" + a->TextString());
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

TEST_F(Road, TheTownsBlockAttribSheetsAreSavedWithItsDrawing) {
  std::string transcript;
  Program program(drawing_, folder_ / "duvra.cfg");
  program.RoadToSolve(transcript);
  ASSERT_FALSE(HasFatalFailure());
  session::Session& s = program.session;
  program.Click(Control::View);
  acad::DrawingFeedback feedback(s.drawing, program.ui);
  profile::designer::Designer designer(s, feedback, model::ProgramFolders{folder_, folder_});
  ASSERT_TRUE(designer.Open()) << program.ui.Said();
  const int sheets = designer.sheetCount();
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

}  // namespace
}  // namespace duvra::e2e
