#pragma once
// A small network drawn in code, loaded with Get Data and designed with Solve, attached to a
// session with a scripted user-interface service: what the annotation commands work on.

#include <string>
#include <memory>
#include <vector>

#include "command_test_support/command_drawing.h"

namespace duvra::annotate::testing {

// The plan points of the default network: a run of five lines that turns at every manhole
// (directions 0, about 53, about 143, about 233 and 270 degrees), then an outfall.
std::vector<cad::Point3> DefaultRun();
// A run of `lines` lines, 20 m apart along x and zigzagging 10 m across.
std::vector<cad::Point3> ZigzagRun(int lines);

struct SolvedPlan : acad::testing::CommandDrawing {
  // Draws the run (ground levels in z, falling 0.3 m per manhole), prepares the drawing as Start
  // does, stores the design criteria, loads and solves the network.
  explicit SolvedPlan(const std::vector<cad::Point3>& run = DefaultRun());

  // Entities of a type on a layer, in drawing order.
  std::vector<cad::Entity*> On(const std::string& type, const std::string& layer);
  std::vector<cad::Text*> Texts(const std::string& layer);
  // The text of the layer standing at the point (within 1e-6), or null.
  cad::Text* TextAt(const std::string& layer, const cad::Point3& at);
  bool Logged(const std::string& line) const;
  // True when the plan index finds the entity in a small box around the point.
  bool FoundAt(const cad::Entity& entity, const cad::Point3& p);
  int LineCount() const { return network.lineCount; }
  cad::Line& Entity(int line) { return *session.lineObjects[static_cast<std::size_t>(line)]; }
  model::SewerLine& Record(int line) { return network.sewerLines[static_cast<std::size_t>(line)]; }
  // A solve again after the tables were changed by hand keeps them: nothing to do here.
};

cad::Point3 P(double x, double y, double z = 0.0);

// How many times the command tests Esc on a fresh plan of the run, which it finishes (0 if not).
int PollsOfARun(const std::vector<cad::Point3>& run,
                command::Outcome (*command)(acad::AcadContext& context));
// A fresh plan of the run on which the command was stopped by Esc at its `at`-th test of Esc; the
// command must have ended Cancelled, with the status "Ready".
std::unique_ptr<SolvedPlan> StoppedByEscAt(const std::vector<cad::Point3>& run, int at,
                                           command::Outcome (*command)(acad::AcadContext& context));

}  // namespace duvra::annotate::testing
