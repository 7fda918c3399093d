// Elv-set and Gelv on a surveyed drawing read from DXF: two lines toward an outfall block, codes
// around the three manholes; the elevations written onto the lines and the labels survive a save.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "acad/connect.h"
#include "cad/document.h"
#include "cad/dxf/dxf_file.h"
#include "command_test_support/command_drawing.h"
#include "site/ground_elevation.h"
#include "duvra_fixtures.h"

namespace duvra::site {
namespace {

//   A (0,60)  code 105.20 at (1,61): taken directly
//     |
//   B (0,30)  codes 104 at (4,34) and 102 at (-4,26), equally far: 103.00
//     |
//   C (0,0)   outfall block; code 100.40 at (0.5,-0.5): taken directly
// A code far away (999) and an old label at (50,50) complete the drawing.
struct SurveyedDrawing : acad::testing::CommandDrawing {
  explicit SurveyedDrawing(std::unique_ptr<cad::Document> read) {
    cad::Document& document = app.Documents().Adopt(std::move(read));
    app.SetActiveDocument(document);
    AttachSession({-100.0, -100.0, 0.0});
  }
  std::vector<cad::Line*> Lines() {
    std::vector<cad::Line*> lines;
    for (cad::Entity* e :
         Doc().EntitiesOfTypeAndLayer({cad::EntityType::Line}, Doc().Layers().Find("sewer")))
      lines.push_back(static_cast<cad::Line*>(e));
    return lines;
  }
  std::vector<cad::Text*> Labels() {
    std::vector<cad::Text*> labels;
    const cad::Layer* layer = Doc().Layers().Find("GELV");
    if (layer == nullptr) return labels;
    for (cad::Entity* e : Doc().EntitiesOfTypeAndLayer({cad::EntityType::Text}, layer))
      labels.push_back(static_cast<cad::Text*>(e));
    return labels;
  }
};

TEST(GroundElevationFixture, ElvSetThenGelvAndTheResultSurvivesASave) {
  SurveyedDrawing d(dxf::LoadDxf(DUVRA_FIXTURES "/site/elevation_survey.dxf").document);
  ASSERT_EQ(d.Lines().size(), 2u);

  d.ui.expectMessage("Total =3\nGelv0 =3\nFind Gelv =3", ui::MessageAnswer::Ok);
  EXPECT_EQ(InterpolateGroundElevations(d.context, "sewer", "20"), command::Outcome::Done);
  std::vector<std::string> texts;
  for (cad::Text* label : d.Labels()) texts.emplace_back(label->TextString());
  EXPECT_EQ(texts, (std::vector<std::string>{"105.20", "103.00", "100.40"}));

  EXPECT_EQ(ApplyGelvTexts(d.context, "sewer"), command::Outcome::Done);
  if (const cad::Layer* marks = d.Doc().Layers().Find("ERROR")) {
    EXPECT_TRUE(d.Doc().EntitiesOfTypeAndLayer({cad::EntityType::Line}, marks).empty());
  }

  SurveyedDrawing reloaded(dxf::ReadDxf(dxf::WriteDxf(d.Doc())).document);
  const std::vector<cad::Line*> lines = reloaded.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_DOUBLE_EQ(lines[0]->StartPoint().z, 105.2);
  EXPECT_DOUBLE_EQ(lines[0]->EndPoint().z, 103.0);
  EXPECT_DOUBLE_EQ(lines[1]->StartPoint().z, 103.0);
  EXPECT_DOUBLE_EQ(lines[1]->EndPoint().z, 100.4);
  for (cad::Text* label : reloaded.Labels()) {
    EXPECT_EQ(label->Color(), elevation::kUsedLabelColour) << label->TextString();
  }
}

}  // namespace
}  // namespace duvra::site
