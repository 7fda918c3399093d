#pragma once
// A drawing attached to a session, the tables and a scripted user-interface service, for the
// network editing commands; with helpers to draw lines and end blocks and to read the marks.

#include <string>
#include <vector>

#include "command_test_support/command_drawing.h"

namespace duvra::netedit::testing {

struct Bench : acad::testing::CommandDrawing {
  Bench();

  // A LINE on a layer ("sewer" unless given).
  cad::Line& Line(const cad::Point3& a, const cad::Point3& b, const std::string& layer = "sewer");
  // A line of the sewer layer as an earlier Edit left it: "SEWER" and "MAA" records.
  cad::Line& RecordedLine(const cad::Point3& a, const cad::Point3& b, int number);
  // An end block with its manhole name.
  cad::Insert& EndBlock(const cad::Point3& p, const std::string& name);

  // The error marks of one number: the far ends of the mark lines, in drawing order.
  std::vector<cad::Point3> Marks(int number);
  int MarkCount();
  std::vector<std::string> Log() const { return ui.logLines(); }
  bool Logged(const std::string& line) const;
};

cad::Point3 P(double x, double y, double z = 0.0);

}  // namespace duvra::netedit::testing
