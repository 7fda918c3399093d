// A designed town saved and opened again with ground water typed exactly at a laid end invert.
// The drawing keeps no end invert: Get Data sets each line's end from its start invert, slope and
// length, a fraction of a millimetre off the end the design laid, so a line laid exactly at the
// ground water may reopen on its other side. The infiltration rate must be judged on the end as
// the design laid it: Qsolve on the reopened drawing gives every line the flow Solve gave it.

#include "road_support.h"

#include "drawgen/town_drawing.h"

namespace duvra::e2e {
namespace {

// Design flows by the start manhole's name: the line order of a reopened drawing is its own.
std::map<std::string, float> FlowsByManhole(const session::Session& session) {
  std::map<std::string, float> flows;
  for (int i = 1; i <= session.network.lineCount; ++i) {
    flows[session.network.sewerLines[static_cast<std::size_t>(i)].fromManhole.Trimmed()] =
        session.engine.results[static_cast<std::size_t>(i)].qDesign;
  }
  return flows;
}

float Reopened(const model::SewerLine& l) {
  return static_cast<float>(static_cast<double>(l.invertUp) -
                            static_cast<double>(l.length) * l.slope);
}

double ToCentimetres(float level) {
  return std::nearbyint(static_cast<double>(level) * 100.0) / 100.0;
}

TEST_F(Road, ATownReopenedWithGroundWaterAtALaidEndKeepsItsFlows) {
  const fs::path path = folder_ / "wet.dxf";
  {
    cad::Document document;
    drawgen::DrawTown(document, {240, 19, 1, 3, true, false});
    dxf::SaveDxf(document, path.string());
  }
  {
    Program program(path, folder_ / "duvra.cfg");
    std::string transcript;
    program.RoadToSolve(transcript);
    ASSERT_FALSE(HasFatalFailure());
    program.Click(Control::SetData);
    dxf::SaveDxf(program.Drawing(), path.string());
  }

  // The typed level: a laid end of a line that reopens just below it.
  Program designed(path, folder_ / "duvra.cfg");
  for (Control step : {Control::Start, Control::GetData}) designed.Click(step);
  double level = 0.0;
  for (int i = 1; i <= designed.session.network.lineCount && level == 0.0; ++i) {
    const model::SewerLine& l = designed.session.network.sewerLines[static_cast<std::size_t>(i)];
    // The typed text's value lies at or below the laid level as the record holds it.
    const double laid = ToCentimetres(l.invertDown);
    const auto laidLevel = static_cast<float>(laid);
    if (l.invertDown < laidLevel && laidLevel >= laid) level = laid;
  }
  ASSERT_NE(level, 0.0) << "no line reopens below its laid end";
  // Infiltration by length of pipe, with a wet rate well above the dry one.
  auto typeInfiltration = [&](model::ProjectCriteria& c) {
    c.infiltrationType = 1;
    c.infiltrationFirst = 100.0;
    c.infiltrationEnd = 5000.0;
    c.groundWaterLevel = level;
  };
  typeInfiltration(designed.session.criteria);
  designed.ui.messages.clear();
  designed.Click(Control::Solve);
  ASSERT_TRUE(designed.controller.CommandEnabled(Control::View)) << designed.ui.Said();
  const std::map<std::string, float> solved = FlowsByManhole(designed.session);
  designed.Click(Control::SetData);
  dxf::SaveDxf(designed.Drawing(), path.string());

  Program reopened(path, folder_ / "duvra.cfg");
  for (Control step : {Control::Start, Control::GetData}) reopened.Click(step);
  typeInfiltration(reopened.session.criteria);
  int across = 0;
  for (int i = 1; i <= reopened.session.network.lineCount; ++i) {
    const model::SewerLine& l = reopened.session.network.sewerLines[static_cast<std::size_t>(i)];
    const float laid = static_cast<float>(ToCentimetres(l.invertDown));
    across += (laid < level) != (l.invertDown < level) ? 1 : 0;
    EXPECT_EQ(l.invertDown, Reopened(l)) << "line " << i;
  }
  ASSERT_GT(across, 0) << "no line reopens on the other side of the ground water";
  reopened.ui.messages.clear();
  reopened.Click(Control::Qsolve);
  const std::map<std::string, float> quick = FlowsByManhole(reopened.session);
  ASSERT_EQ(quick.size(), solved.size());
  std::vector<std::string> moved;
  for (const auto& [manhole, flow] : solved) {
    const auto it = quick.find(manhole);
    if (it == quick.end() || it->second != flow)
      moved.push_back(manhole + ": " + std::to_string(flow) + " -> " +
                      (it == quick.end() ? std::string("none") : std::to_string(it->second)));
  }
  std::string listed;
  for (std::size_t k = 0; k < moved.size() && k < 10; ++k) listed += "\n  " + moved[k];
  EXPECT_TRUE(moved.empty()) << moved.size() << " of " << solved.size() << " flows moved ("
                             << across << " lines reopen across ground water " << level
                             << " m):" << listed << "\n"
                             << reopened.ui.Said();
}

}  // namespace
}  // namespace duvra::e2e
