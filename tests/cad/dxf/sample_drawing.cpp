/*
 * Builds an in-memory drawing for DXF tests, filled with values that a round trip easily loses,
 * such as blanks at the ends of texts and reals that need seventeen digits. MakeSampleDrawing adds
 * layers and a text style first, then fills model space, paper space and dictionaries, and hands
 * the document to its caller. The other helpers give tests an output path, a text large enough for
 * threaded reading, and a write limit that acts on the whole process.
 */
#include "sample_drawing.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <numbers>
#include <string>
#include <vector>

namespace duvra::dxf::testing {

using cad::Point3;
using cad::Value;

void AddSewerRecords(cad::Line& line, int number) {
  std::vector<std::int16_t> codes = {1001};
  std::vector<Value> values = {Value("MAA")};
  // Each item adds to both vectors, so codes and values stay paired by index. Number 2 gives 2.0,
  // six zeros, "0", 0.0 and "0".
  for (int item = 1; item <= 10; ++item) {
    const bool text = item == 8 || item == 10;
    codes.push_back(text ? 1000 : 1040);
    values.push_back(item == 1 ? Value(static_cast<double>(number))
                     : text    ? Value("0")
                               : Value(0.0));
  }
  line.SetXData(codes, values);
  codes = {1001, 1000, 1000};
  values = {Value("SEWER"), Value("*" + std::to_string(number) + std::string(18, ' ')),
            Value("MH-2                ")};
  // Starts at 3 because the two texts above are items 1 and 2. The reals differ by place (0.012,
  // then 0.016), so swapped entries show.
  for (int item = 3; item <= 20; ++item) {
    const bool text = item == 8 || item == 15 || item == 20;
    codes.push_back(text ? 1000 : 1040);
    values.push_back(text ? Value(item == 15 ? "E      " : "0") : Value(0.004 * item));
  }
  line.SetXData(codes, values);
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
  // Ignored before the limit drops, so that no write in between can end the process by the signal.
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  oldSoft_ = limit.rlim_cur;
  // The hard limit stays as it is, which lets the destructor raise the soft one again without
  // privileges.
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = oldSoft_;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, oldHandler_);
}

std::string BehindALongComment(const std::string& text) {
  return "999\n" + std::string(std::size_t{1} << 20, 'c') + "\n" + text;
}

std::filesystem::path UniqueTempPath(const std::string& name) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Keeps tests of one process apart; the same name asked for twice in one test gives the same
  // path.
  const std::string owner =
      test ? std::string(test->test_suite_name()) + "_" + test->name() : "dxf";
  std::string unique = "duvra_dxf_" + std::to_string(::getpid()) + "_" + owner + "_" + name;
  // Names of parameterized tests contain slashes, which would turn the file name into folders.
  for (char& c : unique)
    if (c == '/') c = '_';
  return std::filesystem::temp_directory_path() / unique;
}

std::unique_ptr<cad::Document> MakeSampleDrawing() {
  auto doc = std::make_unique<cad::Document>("sample.dxf");
  cad::Layer& sewer = doc->Layers().Add("sewer");
  sewer.SetColor(3);
  doc->Layers().Add("OFF-LAYER").SetLayerOn(false);
  doc->Layers().Add("Frozen").SetFreeze(true);
  doc->Layers().Add("locked").SetLock(true);
  doc->TextStyles().Add("ROMANS").SetWidth(0.8);
  doc->SetActiveLayer(sewer);

  cad::Block& model = doc->ModelSpace();
  cad::Line& first =
      model.AddLine({512345.678, 4123456.25, 101.35}, {512400.5, 4123500.125, 99.875});
  AddSewerRecords(first, 1);
  cad::Line& second =
      model.AddLine({512400.5, 4123500.125, 99.875}, {0.1, 0.2, 0.30000000000000004});
  AddSewerRecords(second, 2);
  second.SetColor(21);
  // Thirteen codes pair by index with thirteen values, and the braces under 1002 must balance.
  // 100000 fits the 32 bits of 1071 but not the 16 of 1070.
  second.SetXData({1001, 1002, 1003, 1004, 1005, 1010, 1011, 1040, 1041, 1042, 1070, 1071, 1002},
                  {Value("OTHER"), Value("{"), Value("0"), Value("0A1B"), Value("1F"),
                   Value(Point3{1, 2, 3}), Value(Point3{-1.5, 0, 1e-9}), Value(2.5), Value(3.0),
                   Value(0.5), Value(std::int16_t{-7}), Value(std::int32_t{100000}), Value("}")});

  cad::Circle& circle = model.AddCircle({10, 20, 0}, 2.5);
  circle.SetLayer("DUVRA");
  circle.SetXData({1001, 1040, 1040}, {Value("Diameter"), Value(200.0), Value(0.004)});

  cad::Text& marker = model.AddText("  Project %%c200 \u00FC\u20AC \u0416 x^y  ", {5, 6, 7}, 0.01);
  marker.SetAlignment(cad::TextAlignment::kMiddle);
  marker.SetTextAlignmentPoint({5.5, 6.5, 7});
  marker.SetRotation(std::numbers::pi / 7);
  marker.SetStyleName("ROMANS ");
  marker.SetXData({1001, 1000}, {Value("Title"), Value("trailing   ")});

  model.AddPoint({1, 1, 1});
  cad::LwPolyline& outline = model.AddLightWeightPolyline({0, 0, 10, 0, 10, 10, 0, 10});
  outline.SetClosed(true);
  outline.SetBulge(1, 0.5);
  outline.SetWidth(2, 0.25, 0.75);
  outline.SetElevation(3.5);

  // Three numbers make a vertex here, against two above; the last vertex repeats the first.
  cad::Polyline& profile = model.AddPolyline({0, 0, 1, 5, 0, 2, 5, 5, 3, 0, 0, 1});
  profile.SetWidth(3, 0.5, 1.0);
  profile.SetBulge(1, -0.25);

  cad::Block& areaBlock = doc->Blocks().Add({0.1, 0, 0}, "Areablock");
  areaBlock.AddCircle({0, 0, 0}, 0.5);
  areaBlock.AddAttribute(0.3, 0, "Zone", {0, 0, 0}, "MhName", "Z1");
  cad::AttributeDefinition& hidden =
      areaBlock.AddAttribute(0.2, 1, "Area", {0, -0.5, 0}, "AREA", " 0 ");
  hidden.SetAlignment(cad::TextAlignment::kMiddle);
  hidden.SetTextAlignmentPoint({0.25, -0.5, 0});
  // Comes after both definitions, since the references are made from them at this call. The first
  // gets height 0.3 * 2 = 0.6.
  cad::Insert& zone =
      model.InsertBlock({100, 200, 0.5}, "Areablock", 2, 2, 1, std::numbers::pi / 2);
  zone.GetAttributes()[0]->SetTextString("Z7 ");

  cad::Region& zones = model.AddRegionFromLoops(
      {{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}, {{10, 10, 0}, {12, 10, 0}, {12, 12, 0}, {10, 12, 0}}});
  zones.SetOuter(true);
  zones.SetColor(50);

  cad::Block& paper = doc->PaperSpace();
  // The fourth corner repeats the third, which makes a triangle.
  paper.AddSolid({0, 0, 0}, {10, 0, 0}, {0, 5, 0}, {0, 5, 0});
  paper.AddText("Sheet 1", {20, 20, 0}, 2.5);
  cad::Viewport& viewport = paper.AddPViewport({210, 148.5, 0}, 400, 250);
  viewport.SetViewCenter({512345.5, 4123456.75, 0});
  viewport.SetViewHeight(125.5);
  // Degrees to radians: about -1.5716, slightly more than a quarter turn.
  viewport.SetTwistAngle(-90.0456493067138 * std::numbers::pi / 180);

  cad::Dictionary& lastDate = doc->Dictionaries().Add("Lastdate");
  lastDate.AddXRecord("projecttag").SetXRecordData({2}, {Value("12/12/2026")});
  cad::Dictionary& names = doc->Dictionaries().Add("mhname");
  // Two entries share code 2, one a text and one a real, so neither code nor type tells them apart
  // alone.
  names.AddXRecord("Mhname").SetXRecordData({2, 2}, {Value("GetMhname"), Value(17.0)});
  return doc;
}

}  // namespace duvra::dxf::testing
