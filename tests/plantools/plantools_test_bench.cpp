/*
 * Builds the drawing and the sewer lines that the plan tool tests run on. The constructor attaches
 * the session, defines the standard blocks, adds the date dictionary and fixes the clock, so a
 * test can run a command at once. SewerLine then draws a line and gives it both records, whose
 * item positions the tests read back by index.
 */
#include "plantools_test_bench.h"

#include <algorithm>

#include "acad/connect.h"
#include "cad/dictionary.h"
#include "cad/document.h"

namespace duvra::plantools::testing {

cad::Point3 P(double x, double y, double z) { return {x, y, z}; }

cad::XData SewerRecordOf(const SewerValues& values) {
  cad::XData r;
  r.Append(1001, cad::Value("SEWER"));
  r.Append(1000, cad::Value(values.from));
  r.Append(1000, cad::Value(values.to));
  // Item 0 is the record's name, so these five numbers are items 3 to 7 and the lateral name is
  // item 8.
  for (double v : {0.0, values.area1, values.area2, values.p1, values.p2})
    r.Append(1040, cad::Value(v));
  r.Append(1000, cad::Value(values.lateral));
  for (double v : {0.0, 0.0, 1.2, 0.0, 3.0, 0.0}) r.Append(1040, cad::Value(v));
  r.Append(1000, cad::Value(""));
  for (int i = 0; i < 4; ++i) r.Append(1040, cad::Value(0.0));
  r.Append(1000, cad::Value("0"));
  return r;
}

cad::XData MaaRecordOf(int number, const std::string& identity) {
  cad::XData r;
  r.Append(1001, cad::Value("MAA"));
  r.Append(1040, cad::Value(static_cast<double>(number)));
  // Six zeros fill items 2 to 7, which puts the identity at item 8.
  for (int i = 2; i <= 7; ++i) r.Append(1040, cad::Value(0.0));
  r.Append(1000, cad::Value(identity));
  r.Append(1040, cad::Value(0.0));
  r.Append(1000, cad::Value(""));
  return r;
}

Bench::Bench() {
  AttachSession({-1000.0, -1000.0, 0.0});
  acad::DefineStandardBlocks(Doc());
  // What Start leaves in every drawing it prepares: the date of the last preparation.
  Doc().Dictionaries().Add("Lastdate").AddXRecord("projecttag");
  session.clock = [] { return std::chrono::system_clock::from_time_t(1797090200); };
}

cad::Line& Bench::SewerLine(const cad::Point3& a, const cad::Point3& b, int number,
                            const SewerValues& values, const std::string& identity) {
  cad::Line& line = Line(a, b, "sewer");
  line.SetXData(SewerRecordOf(values));
  line.SetXData(MaaRecordOf(number, identity));
  return line;
}

}  // namespace duvra::plantools::testing
