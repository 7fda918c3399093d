// A hand-drawn network read from a DXF file: Edit and Match on it, then a save and reload that
// keeps what they wrote.

#include <gtest/gtest.h>

#include <filesystem>

#include "cad/dxf/dxf_file.h"
#include "netedit/edit_network.h"
#include "netedit/match_network.h"
#include "netedit_test_bench.h"
#include "duvra_fixtures.h"

namespace duvra::netedit::testing {
namespace {

std::vector<cad::Line*> SewerLines(cad::Document& document) {
  std::vector<cad::Line*> lines;
  for (cad::Entity* entity :
       document.EntitiesOfTypeAndLayer({cad::EntityType::Line}, &document.Layers().Item("sewer"))) {
    lines.push_back(static_cast<cad::Line*>(entity));
  }
  return lines;
}

TEST(DxfFixture, RawNetworkIsEditedMatchedAndKeptThroughASave) {
  Bench bench;
  dxf::ReadResult read = dxf::LoadDxf(DUVRA_FIXTURES "/netedit/raw_network.dxf");
  cad::Document& document = bench.app.Documents().Adopt(std::move(read.document));
  bench.app.SetActiveDocument(document);
  bench.session.acadDoc = &document;
  bench.session.modelSpace = &document.ModelSpace();
  bench.session.paperSpace = &document.PaperSpace();

  ASSERT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Done);
  ASSERT_EQ(MatchNetwork(bench.context, "sewer"), Outcome::Done);

  // The short line and the text are gone; five lines numbered in file order.
  EXPECT_TRUE(
      document.EntitiesOfTypeAndLayer({cad::EntityType::Text}, &document.Layers().Item("sewer"))
          .empty());
  std::vector<cad::Line*> lines = SewerLines(document);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0]->GetXData("SEWER").Text(2), "OUT-1");
  EXPECT_EQ(lines[1]->StartPoint(), (cad::Point3{40, 0, 1.5}));  // reversed
  EXPECT_EQ(lines[2]->EndPoint(), lines[1]->StartPoint());       // snapped
  EXPECT_TRUE(bench.Marks(3).empty());   // new lines are not yet checked against each other
  EXPECT_EQ(bench.Marks(1).size(), 2u);  // the island and the crossing line reach no outfall

  const auto items = [](const cad::Line& line) {
    const cad::XData maa = line.GetXData("MAA");
    return std::vector<double>{maa.Number(1), maa.Number(2), maa.Number(3)};
  };
  EXPECT_EQ(items(*lines[0]), (std::vector<double>{1, 0, 2}));
  EXPECT_EQ(items(*lines[1]), (std::vector<double>{2, 1, 3}));
  EXPECT_EQ(items(*lines[2]), (std::vector<double>{3, 2, 0}));

  const std::filesystem::path saved =
      std::filesystem::temp_directory_path() / "duvra_netedit_fixture.dxf";
  dxf::SaveDxf(document, saved.string());
  dxf::ReadResult reloaded = dxf::LoadDxf(saved.string());
  std::filesystem::remove(saved);
  std::vector<cad::Line*> again = SewerLines(*reloaded.document);
  ASSERT_EQ(again.size(), lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_EQ(again[k]->GetXData("MAA"), lines[k]->GetXData("MAA")) << k;
    EXPECT_EQ(again[k]->GetXData("SEWER"), lines[k]->GetXData("SEWER")) << k;
    EXPECT_EQ(again[k]->EndPoint(), lines[k]->EndPoint()) << k;
  }

  // Once the lines carry their records, the next Edit finds the crossing, from each line.
  ASSERT_EQ(EditNetwork(bench.context, "sewer"), Outcome::Done);
  EXPECT_EQ(bench.Marks(3).size(), 2u);
  EXPECT_EQ(bench.Marks(1).size(), 2u);
}

}  // namespace
}  // namespace duvra::netedit::testing
