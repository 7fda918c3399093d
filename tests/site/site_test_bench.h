#pragma once
// A drawing attached to a session with a scripted user-interface service, for the site
// commands; with helpers to draw sewer lines with their records, boundary lines and texts.

#include <string>
#include <vector>

#include "command_test_support/command_drawing.h"

namespace duvra::site::testing {

struct Bench : acad::testing::CommandDrawing {
  Bench();

  // A sewer line with the "SEWER" and "MAA" records an Edit gives line `number`.
  cad::Line& SewerLine(const cad::Point3& a, const cad::Point3& b, int number);
  // A closed outline of boundary lines through the corners.
  void Outline(const std::vector<cad::Point3>& corners, const std::string& layer);
};

cad::Point3 P(double x, double y, double z = 0.0);
// The value of a record item as a number.
double Item(const cad::Entity& entity, const std::string& application, std::size_t k);

}  // namespace duvra::site::testing
