#pragma once
// A drawing attached to a session with a scripted user-interface service, for the plan tools;
// with helpers to draw sewer lines with their records and to read what the commands left.

#include <string>
#include <vector>

#include "command_test_support/command_drawing.h"

namespace duvra::plantools::testing {

cad::Point3 P(double x, double y, double z = 0.0);

// A "SEWER" record of 21 items: names, added flow, areas, populations, lateral name and the rest.
struct SewerValues {
  std::string from = "MH";
  std::string to = "MH";
  double area1 = 1.0;
  double area2 = 1.5;
  double p1 = 50.0;
  double p2 = 60.0;
  std::string lateral = "01";
};
cad::XData SewerRecordOf(const SewerValues& values);
// An "MAA" record of 10 items: own number, links 0, identity in item 8.
cad::XData MaaRecordOf(int number, const std::string& identity);

struct Bench : acad::testing::CommandDrawing {
  Bench();

  // A sewer line with its "SEWER" and "MAA" records.
  cad::Line& SewerLine(const cad::Point3& a, const cad::Point3& b, int number,
                       const SewerValues& values = {}, const std::string& identity = "A");
};

}  // namespace duvra::plantools::testing
