// The whole road on the sample town, as a user clicks it: Start, Edit, Match, By Len, Mhname,
// Elv-set, Gelv, Region, Get Data, Project (water use, velocity and cover typed into the form, as
// the sample's README says), Diameter, Solve; then the drawing is saved, loaded again, and the
// loaded drawing must hold a complete, designable network whose design keeps every rule the
// engineer relies on, as the independent design check finds it.

#include "road_support.h"

#include "drawgen/town_drawing.h"

namespace duvra::e2e {
namespace {

TEST_F(Road, TheSampleTownIsDesignedAndSurvivesSaveAndLoad) {
  std::size_t lineCount = 0;
  std::string transcript;  // what each command said, shown when a check fails
  {
    Program program(drawing_, folder_ / "duvra.cfg");
    for (Control step :
         {Control::Start, Control::Edit, Control::Match, Control::ByLen, Control::Mhname,
          Control::ElvSet, Control::Gelv, Control::Region, Control::GetData, Control::Project}) {
      SCOPED_TRACE(std::string(panel::Spec(step).caption));
      program.Click(step);
      transcript += "\n== " + std::string(panel::Spec(step).caption) + "\n" + program.ui.Said();
    }
    ASSERT_EQ(program.view.projectFormsShown, 1) << transcript;
    program.TypeCriteria();
    // What Solve says is kept for the design check.
    program.ui.messages.clear();
    // The Diameter button, or the command behind it while the panel does not offer the button.
    if (program.controller.IsWired(Control::Diameter)) {
      program.Click(Control::Diameter);
    } else {
      acad::AcadContext diameterRun = program.session.Acad(program.ui);
      acad::ReloadDiameterTable(program.session.drawing, program.session.network,
                                diameterRun.feedback);
    }
    program.Click(Control::Solve);
    ASSERT_TRUE(program.controller.CommandEnabled(Control::View))
        << transcript << program.ui.Said();
    CheckDesign(program.session, kTownMinCover);
    const DrawnZones zones(program.Drawing());
    ASSERT_EQ(zones.Count(), 3u);
    CheckEveryPipe(program.session, zones, program.ui.messages);
    ASSERT_FALSE(HasFailure()) << transcript << "\n== Solve\n" << program.ui.Said();
    lineCount = SewerLines(program.Drawing()).size();
    dxf::SaveDxf(program.Drawing(), drawing_.string());
  }

  Program again(drawing_, folder_ / "duvra.cfg");
  // The town is drawn cleanly: no command left an error mark.
  std::size_t errorMarks = 0;
  again.Drawing().ModelSpace().ForEach([&](const cad::Entity& e) {
    if (support::UpperText(e.Layer()) == "ERROR") ++errorMarks;
  });
  EXPECT_EQ(errorMarks, 0u);
  const std::vector<const cad::Line*> lines = SewerLines(again.Drawing());
  ASSERT_EQ(lines.size(), lineCount);
  std::map<std::string, std::pair<long, long>> drawnPlaceOfName;
  for (const cad::Line* line : lines) {
    const cad::XData sewer = line->GetXData("SEWER");
    const cad::XData maa = line->GetXData("MAA");
    ASSERT_TRUE(sewer.Present()) << "a line without SEWER record";
    ASSERT_TRUE(maa.Present()) << "a line without MAA record";
    EXPECT_NE(line->StartPoint().z, 0.0);
    EXPECT_NE(line->EndPoint().z, 0.0);
    const std::string from = sewer.Text(1);
    EXPECT_FALSE(from.empty());
    EXPECT_NE(from.front(), '*') << "a manhole left with the number Edit gave it: " << from;
    // One line leaves each manhole, so a name met twice would be two manholes sharing it.
    const std::pair<long, long> place{std::lround(line->StartPoint().x * 10),
                                      std::lround(line->StartPoint().y * 10)};
    const auto [it, fresh] = drawnPlaceOfName.emplace(from, place);
    EXPECT_TRUE(fresh || it->second == place) << "manhole " << from << " named twice";
  }

  // The loaded drawing designs again to the same rules, with the criteria it stored.
  for (Control step : {Control::Start, Control::GetData}) again.Click(step);
  ASSERT_EQ(again.session.network.lineCount, static_cast<std::int32_t>(lineCount))
      << again.ui.Said();
  EXPECT_NEAR(again.session.criteria.minCover.value_or(0), kTownMinCover, 1e-6);
  again.ui.messages.clear();
  again.Click(Control::Solve);
  ASSERT_TRUE(again.controller.CommandEnabled(Control::View)) << again.ui.Said();
  CheckDesign(again.session, kTownMinCover);
  CheckEveryPipe(again.session, DrawnZones(again.Drawing()), again.ui.messages);

  // No two manholes share a name: one name per start point, one point per name.
  std::map<std::string, std::pair<long, long>> placeOfName;
  for (int k = 1; k <= again.session.network.lineCount; ++k) {
    const model::SewerLine& line = again.session.network.sewerLines[k];
    const std::pair<long, long> place{std::lround(line.x1 * 10), std::lround(line.y1 * 10)};
    const auto [it, fresh] = placeOfName.emplace(line.fromManhole.Trimmed(), place);
    EXPECT_TRUE(fresh || it->second == place) << "manhole " << it->first << " named twice";
  }
}

// Towns drawn differently from the sample: hills and hollows on the ground, other seeds, sizes
// and zones. The same road, and every pipe checked.
TEST_F(Road, HillyTownsAreDesignedToEveryRule) {
  struct Town {
    std::uint64_t seed;
    std::int64_t lines;
    int outfalls, zones;
  };
  for (const Town& town : {Town{7, 250, 2, 3}, Town{19, 420, 3, 4}, Town{31, 160, 1, 2}}) {
    SCOPED_TRACE("seed " + std::to_string(town.seed));
    const fs::path path = folder_ / ("hilly-" + std::to_string(town.seed) + ".dxf");
    {
      cad::Document document;
      drawgen::DrawTown(document, {town.lines, town.seed, town.outfalls, town.zones, true});
      dxf::SaveDxf(document, path.string());
    }
    Program program(path, folder_ / "duvra.cfg");
    std::string transcript;
    for (Control step :
         {Control::Start, Control::Edit, Control::Match, Control::ByLen, Control::Mhname,
          Control::ElvSet, Control::Gelv, Control::Region, Control::GetData, Control::Project}) {
      program.Click(step);
      transcript += "\n== " + std::string(panel::Spec(step).caption) + "\n" + program.ui.Said();
    }
    program.TypeCriteria();
    if (program.controller.IsWired(Control::Diameter)) {
      program.Click(Control::Diameter);
    } else {
      acad::AcadContext diameterRun = program.session.Acad(program.ui);
      acad::ReloadDiameterTable(program.session.drawing, program.session.network,
                                diameterRun.feedback);
    }
    program.ui.messages.clear();
    program.Click(Control::Solve);
    ASSERT_TRUE(program.controller.CommandEnabled(Control::View))
        << transcript << program.ui.Said();
    ASSERT_EQ(program.session.network.lineCount, town.lines) << transcript;
    const DrawnZones zones(program.Drawing());
    ASSERT_EQ(zones.Count(), static_cast<std::size_t>(town.zones));
    CheckDesign(program.session, kTownMinCover);
    CheckEveryPipe(program.session, zones, program.ui.messages);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace duvra::e2e
