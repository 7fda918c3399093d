// The guided road on generated towns: from Start to Solve through the panel's own commands, then
// Set Data; the drawing is saved, loaded into a fresh session, and its design checked from its
// records alone by the independent design check, which works out every line's catchment from the
// drawn zones and its flows from the stored criteria itself. Each town differs in seed, size,
// relief, outfalls and zones; half give their zones' persons, half their densities.

#include "road_support.h"

#include "drawgen/town_drawing.h"

namespace duvra::e2e {
namespace {

struct Town {
  std::uint64_t seed;
  std::int64_t lines;
  int outfalls, zones;
  bool relief, personsTexts;
};

std::string Describe(const Town& t) {
  return "seed " + std::to_string(t.seed) + ", " + std::to_string(t.lines) + " lines, " +
         std::to_string(t.outfalls) + " outfalls, " + std::to_string(t.zones) + " zones" +
         (t.relief ? ", hills" : "") + (t.personsTexts ? ", persons texts" : ", density texts");
}

// The project form's population pages set to "population" for both stages, as a user does for
// zones whose texts count persons.
void ChoosePersonsOnThePopulationPages(session::Session& session, ui::Service& ui) {
  auto context = session.Acad(ui);
  project::InfiltrationTable table;
  project::ProjectForm form(context, table);
  for (project::Tab tab : {project::Tab::Population1, project::Tab::Population2}) {
    form.ChooseTab(tab);
    form.CheckOption(1);  // the second button: population
  }
  ASSERT_TRUE(form.Close()) << "the project form did not close";
}

class GeneratedRoad : public Road, public ::testing::WithParamInterface<Town> {};

TEST_P(GeneratedRoad, DesignedSavedAndCheckedFromItsRecords) {
  const Town town = GetParam();
  SCOPED_TRACE(Describe(town));
  const fs::path path = folder_ / "generated.dxf";
  {
    cad::Document document;
    drawgen::DrawTown(document, {town.lines, town.seed, town.outfalls, town.zones, town.relief,
                                 town.personsTexts});
    dxf::SaveDxf(document, path.string());
  }
  std::vector<std::string> solveSaid;
  {
    Program program(path, folder_ / "duvra.cfg");
    std::string transcript;
    program.RoadToProject(transcript);
    program.TypeCriteria();
    if (town.personsTexts) ChoosePersonsOnThePopulationPages(program.session, program.ui);
    ASSERT_FALSE(HasFatalFailure());
    program.DiameterAndSolve(transcript);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(program.session.network.lineCount, town.lines) << transcript;
    const DrawnZones zones(program.Drawing());
    ASSERT_EQ(zones.Count(), static_cast<std::size_t>(town.zones));
    solveSaid = program.ui.messages;
    // The design as Solve left it, flows included, against the independent check.
    CheckEveryPipe(program.session, zones, solveSaid, 2.0f);
    ASSERT_FALSE(HasFailure()) << transcript << "\n== Solve\n" << program.ui.Said();
    program.Click(Control::SetData);
    dxf::SaveDxf(program.Drawing(), path.string());
  }

  // A fresh session reads the records the drawing keeps; nothing is designed again.
  Program fresh(path, folder_ / "duvra.cfg");
  for (Control step : {Control::Start, Control::GetData}) fresh.Click(step);
  ASSERT_EQ(fresh.session.network.lineCount, town.lines) << fresh.ui.Said();
  EXPECT_EQ(fresh.session.criteria.population1Type, town.personsTexts ? 2 : 1);
  testing::DesignCheckInputs inputs;
  inputs.network = &fresh.session.network;
  inputs.criteria = &fresh.session.criteria;
  inputs.zones = DrawnZones(fresh.Drawing()).Zones();
  inputs.messages = solveSaid;
  const std::vector<std::string> faults = testing::CheckDesign(inputs);
  std::string listed;
  for (std::size_t k = 0; k < faults.size() && k < 20; ++k) listed += "\n  " + faults[k];
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed;
}

INSTANTIATE_TEST_SUITE_P(
    Towns, GeneratedRoad,
    ::testing::Values(Town{3, 100, 1, 2, false, false}, Town{5, 180, 2, 3, true, true},
                      Town{8, 140, 3, 2, false, true}, Town{11, 220, 2, 4, true, false},
                      Town{13, 120, 1, 3, true, true}, Town{17, 260, 3, 3, false, false},
                      Town{23, 150, 2, 2, true, true}, Town{29, 200, 2, 3, false, true},
                      Town{37, 130, 1, 4, true, false}, Town{41, 300, 3, 3, true, true}),
    [](const ::testing::TestParamInfo<Town>& info) {
      return "Seed" + std::to_string(info.param.seed);
    });

}  // namespace
}  // namespace duvra::e2e
