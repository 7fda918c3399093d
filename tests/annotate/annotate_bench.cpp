/*
 * Draws a small sewer network in a document and takes it through the steps a user would take, so
 * that a test starts from a solved plan. The constructor attaches records to each line, then
 * connects, stores the criteria, loads and solves; the order matters, since each step works on
 * what the one before left. The Esc helpers work as a pair: the number of polls in a complete run
 * tells a test which poll it can ask to be stopped at.
 */
#include "annotate/annotate_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "acad/connect.h"
#include "acad/get_data.h"
#include "acad/solve_drawing.h"
#include "cad/block.h"
#include "cad/document.h"
#include "catalogue/project_defaults.h"

namespace duvra::annotate::testing {

namespace {

// Eleven values without field names, so position and group code are all there is to go by: the
// application name (1001) at 0, the line number at 1, zero reals (1040) at 2 to 7, then a string
// (1000), a real and a string.
cad::XData MaaRecord(int number) {
  cad::XData r;
  r.Append(1001, cad::Value("MAA"));
  r.Append(1040, cad::Value(static_cast<double>(number)));
  for (int i = 2; i <= 7; ++i) r.Append(1040, cad::Value(0.0));
  r.Append(1000, cad::Value("0"));
  r.Append(1040, cad::Value(0.0));
  r.Append(1000, cad::Value("0"));
  return r;
}

// from, to, qAdd, area1, area2, pop1, pop2, lateral, diameter, slope, minCover, item 12,
// diaOption, invertUp, status and the rest 0.
cad::XData SewerRecord(int number) {
  cad::XData r;
  r.Append(1001, cad::Value("SEWER"));
  r.Append(1000, cad::Value("MH" + std::to_string(number)));
  r.Append(1000, cad::Value("MH" + std::to_string(number + 1)));
  for (double v : {1.5, 1.0, 1.5, 50.0, 60.0}) r.Append(1040, cad::Value(v));
  r.Append(1000, cad::Value("  MAIN"));
  for (double v : {0.0, 0.0, 1.2, 0.0, 3.0, 0.0}) r.Append(1040, cad::Value(v));
  r.Append(1000, cad::Value(""));
  for (int i = 0; i < 4; ++i) r.Append(1040, cad::Value(0.0));
  r.Append(1000, cad::Value("0"));
  return r;
}

// The criteria the Project form would store: water use, load factor, cover and velocity.
void SetDesignCriteria(cad::Document& document) {
  for (cad::Entity* text : document.EntitiesOfTypeAndLayer({cad::EntityTypeFromDxfName("TEXT")},
                                                           &document.Layers().Item("DUVRA"))) {
    cad::XData criteria = text->GetXData("Criteria");
    // Only a text that already carries the record is changed and none is created, so the
    // constructor calls this after the drawing is prepared.
    if (!criteria.Present()) continue;
    criteria.values[1] = cad::Value(150.0);
    criteria.values[2] = cad::Value(200.0);
    criteria.values[6] = cad::Value(1.0);
    criteria.values[7] = cad::Value(1.2);
    criteria.values[8] = cad::Value(0.6);
    text->SetXData(criteria);
  }
}

}  // namespace

// The segments are 40, 50, 50, 50 and 40 long, and the last one passes over the first point,
// (1000, 2000).
std::vector<cad::Point3> DefaultRun() {
  return {P(1000, 2000), P(1040, 2000), P(1070, 2040), P(1030, 2070), P(1000, 2030), P(1000, 1990)};
}

std::vector<cad::Point3> ZigzagRun(int lines) {
  std::vector<cad::Point3> run;
  for (int k = 0; k <= lines; ++k) run.push_back(P(1000 + 20.0 * k, 2000 + 10.0 * (k % 2)));
  return run;
}

cad::Point3 P(double x, double y, double z) { return {x, y, z}; }

int PollsOfARun(const std::vector<cad::Point3>& run,
                command::Outcome (*command)(acad::AcadContext& context)) {
  SolvedPlan b(run);
  // Building the plan may test Esc too, so only the polls after this point are counted.
  const int before = b.ui.pollCount();
  if (command(b.context) != command::Outcome::Done) {
    ADD_FAILURE() << "the command did not finish";
    return 0;
  }
  return b.ui.pollCount() - before;
}

std::unique_ptr<SolvedPlan> StoppedByEscAt(
    const std::vector<cad::Point3>& run, int at,
    command::Outcome (*command)(acad::AcadContext& context)) {
  auto b = std::make_unique<SolvedPlan>(run);
  // The poll number is absolute: if building the plan used 40 polls, at = 2 means poll 42.
  b->ui.pressEscapeAtPoll(b->ui.pollCount() + at);
  EXPECT_EQ(command(b->context), command::Outcome::Cancelled);
  EXPECT_EQ(b->ui.status(), "Ready");
  return b;
}

SolvedPlan::SolvedPlan(const std::vector<cad::Point3>& run) {
  session.clock = [] { return std::chrono::system_clock::from_time_t(1797090200); };
  cad::Document& document = Doc();
  document.Layers().Add("sewer");
  // Written as k + 1 < size because size() - 1 would wrap around for an empty run; fewer than two
  // points draw no line.
  for (std::size_t k = 0; k + 1 < run.size(); ++k) {
    const double ground = 100.0 - 0.3 * static_cast<double>(k);
    cad::Point3 a = run[k];
    cad::Point3 b = run[k + 1];
    a.z = ground;
    b.z = ground - 0.3;
    cad::Line& line = Model().AddLine(a, b);
    line.SetLayer("sewer");
    const int number = static_cast<int>(k) + 1;
    line.SetXData(MaaRecord(number));
    line.SetXData(SewerRecord(number));
  }
  // Start: the criteria in their known state, then the drawing attached and prepared.
  catalogue::ResetProjectDefaults(criteria, settings, network);
  // Both boxes are scripted ahead of ConnectAcad, the call that raises them.
  ui.expectMessage(acad::ConnectedMessage(app.Version()), ui::MessageAnswer::Ok);
  ui.expectMessage("ActiveDocument=" + document.Name(), ui::MessageAnswer::Ok);
  if (!acad::ConnectAcad(app, session, panel, context.feedback)) {
    // A constructor cannot use the ASSERT macros, so the failure is recorded and the return skips
    // the remaining steps, which need the connection.
    ADD_FAILURE() << "no connection";
    return;
  }
  SetDesignCriteria(document);
  const acad::GetDataResult load = acad::GetData(context, {"sewer", "All"});
  if (load.outcome != command::Outcome::Done) ADD_FAILURE() << "Get Data: " << load.outcome;
  if (acad::SolveDrawing(context, false) != command::Outcome::Done) ADD_FAILURE() << "Solve";
  if (engine.solveState != 2) ADD_FAILURE() << "not solved";
}

std::vector<cad::Entity*> SolvedPlan::On(const std::string& type, const std::string& layer) {
  std::vector<cad::Entity*> found;
  cad::Layer* foundLayer = Doc().Layers().Find(layer);
  if (foundLayer == nullptr) return found;
  for (cad::Entity* e :
       Doc().EntitiesOfTypeAndLayer({cad::EntityTypeFromDxfName(type)}, foundLayer)) {
    found.push_back(e);
  }
  return found;
}

std::vector<cad::Text*> SolvedPlan::Texts(const std::string& layer) {
  std::vector<cad::Text*> texts;
  for (cad::Entity* e : On("TEXT", layer)) texts.push_back(static_cast<cad::Text*>(e));
  return texts;
}

cad::Text* SolvedPlan::TextAt(const std::string& layer, const cad::Point3& at) {
  for (cad::Text* text : Texts(layer)) {
    const cad::Point3 p = text->InsertionPoint();
    if (std::abs(p.x - at.x) < 1e-6 && std::abs(p.y - at.y) < 1e-6) return text;
  }
  return nullptr;
}

bool SolvedPlan::FoundAt(const cad::Entity& entity, const cad::Point3& p) {
  const std::vector<cad::Entity*> found =
      Doc().QueryBox(Model(), {p.x - 0.01, p.y - 0.01, p.x + 0.01, p.y + 0.01});
  // Compared by address: the very same entity must be found, not one that looks like it.
  return std::find(found.begin(), found.end(), &entity) != found.end();
}

bool SolvedPlan::Logged(const std::string& line) const {
  const std::vector<std::string> lines = ui.logLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace duvra::annotate::testing
