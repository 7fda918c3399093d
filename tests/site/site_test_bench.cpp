/*
 * Builds the drawing the site tests run on: the constructor attaches a session and defines the
 * standard blocks, after which SewerLine and Outline add entities to the same document and Item
 * reads a record value back as a number.
 */
#include "site_test_bench.h"

#include <algorithm>

#include "acad/connect.h"
#include "cad/document.h"

namespace duvra::site::testing {

cad::Point3 P(double x, double y, double z) { return {x, y, z}; }

double Item(const cad::Entity& entity, const std::string& application, std::size_t k) {
  return entity.GetXData(application).Number(k);
}

Bench::Bench() {
  AttachSession({-1000.0, -1000.0, 0.0});
  acad::DefineStandardBlocks(Doc());
  criteria.population1Type = 1;
  criteria.population2Type = 1;
}

cad::Line& Bench::SewerLine(const cad::Point3& a, const cad::Point3& b, int number) {
  cad::Line& line = Line(a, b, "sewer");
  cad::XData sewer;
  sewer.Append(1001, "SEWER");
  // The application name goes in first, so k counts the items after it: 1, 2, 8 and 15 are empty
  // texts and the other eleven are numbers.
  for (std::int16_t k = 1; k <= 15; ++k) {
    const bool text = k == 1 || k == 2 || k == 8 || k == 15;
    if (text)
      sewer.Append(1000, "");
    else
      sewer.Append(1040, 9.0);  // stale values of an earlier run
  }
  line.SetXData(sewer);
  cad::XData maa;
  maa.Append(1001, "MAA");
  maa.Append(1040, static_cast<double>(number));
  for (std::int16_t k = 2; k <= 7; ++k) maa.Append(1040, 0.0);
  maa.Append(1000, "");
  maa.Append(1040, 0.0);
  maa.Append(1000, "");
  line.SetXData(maa);
  return line;
}

void Bench::Outline(const std::vector<cad::Point3>& corners, const std::string& layer) {
  // The modulo joins the last corner to the first: with four corners, i = 3 draws from corner 3 to
  // corner 0. An empty list draws nothing.
  for (std::size_t i = 0; i < corners.size(); ++i)
    Line(corners[i], corners[(i + 1) % corners.size()], layer);
}

}  // namespace duvra::site::testing
