/*
 * Builds the small network that the catalogue tests read and edit. The constructor copies a
 * constant table into the line records, then sets links, results, a branch, sheets and criteria
 * directly, without running the design, so that column values can be worked out by hand. Value and
 * Set pass their text through one shared items array, which keeps what the last call left there.
 * DrawLines is a separate step that has to run before a test uses Entity or XData, because the
 * constructor makes no drawing.
 */
#include "catalogue_fixture.h"

#include "cad/block.h"

namespace duvra::catalogue::testing {

namespace {

struct LineData {
  const char* from;
  const char* to;
  double x1, y1, x2, y2;
  float groundUp, groundDown, invertUp, invertDown, length, diameter, slope;
};

constexpr LineData kLines[] = {
    {"MH1", "MH3", 0, 0, 10, 0, 102.0f, 101.0f, 99.0f, 98.5f, 10.0f, 200.0f, 0.005f},
    {"MH2", "MH3", 10, 10, 10, 0, 102.5f, 101.0f, 99.5f, 99.0f, 0.0f, 200.0f, 0.005f},
    {"MH3", "MH4", 10, 0, 20, 0, 101.0f, 100.5f, 98.0f, 97.6f, 100.0f, 300.0f, 0.004f},
    {"MH4", "OUT", 20, 0, 30, 0, 100.5f, 100.0f, 97.5f, 97.0f, 10.0f, 300.0f, 0.004f},
    {"X1", "X2", 100, 100, 110, 100, 90.0f, 89.0f, 88.0f, 87.0f, 10.0f, 200.0f, 0.01f},
};

}  // namespace

CatalogueFixture::CatalogueFixture() {
  network.ResizeSewerLines(6);
  network.lineCount = 5;
  for (int i = 1; i <= 5; ++i) {
    const LineData& d = kLines[i - 1];
    model::SewerLine& line = network.sewerLines[static_cast<std::size_t>(i)];
    line.fromManhole = d.from;
    line.toManhole = d.to;
    line.x1 = static_cast<float>(d.x1);
    line.y1 = static_cast<float>(d.y1);
    line.x2 = static_cast<float>(d.x2);
    line.y2 = static_cast<float>(d.y2);
    line.groundUp = d.groundUp;
    line.groundDown = d.groundDown;
    line.invertUp = d.invertUp;
    line.invertDown = d.invertDown;
    line.length = d.length;
    line.diameter = d.diameter;
    line.slope = d.slope;
    line.status = "";
    line.lateralName = "Main";
  }
  network.sewerLines[3].area1 = 2.5f;
  network.sewerLines[3].concTime = 12.5f;
  // Thirty characters long; column 106 shows the first 25 of them, up to Y.
  network.sewerLines[3].lateralName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
  network.sewerLines[3].packageNumber = 7;
  network.sewerLines[3].asbuiltGround1 = 101.25f;
  network.sewerLines[3].asbuiltFrom = "AB-12";
  network.sewerLines[4].lateralName = "Outfall";

  network.diameterCount = 2;
  network.diameterTable[1] = model::DiameterRow{.diameter = 200.0f,
                                                .minSlope = 0.005f,
                                                .maxVelocity = 3.0f,
                                                .manningN = 0.013f,
                                                .maxHD = 0.8f,
                                                .baseDepth = 1.0f};
  network.diameterTable[2] = model::DiameterRow{.diameter = 300.0f,
                                                .minSlope = 0.004f,
                                                .maxVelocity = 3.0f,
                                                .manningN = 0.013f,
                                                .maxHD = 0.8f,
                                                .baseDepth = 1.0f};
  // Row 3 tells two kinds of column apart: column 62 stops at the count and shows nothing for it,
  // while column 101 still shows 1.50.
  network.diameterTable[3].baseDepth = 1.5f;  // beyond the count

  // Sets up the tables for five lines, so it has to come before the writes to links and results
  // below.
  state.ResetLineTables(5);
  state.links[1].downLine = 3;
  state.links[1].sideLine1 = 2;
  state.links[2].downLine = 3;
  state.links[3].downLine = 4;
  state.links[3].mainUpLine = 1;
  state.links[4].mainUpLine = 3;
  engine::LineResult& result = state.results[3];
  result.pop1Total = 2000.0f;
  result.pop2Total = 5000.0f;
  result.qAvg2 = 10.0f;
  result.qDesign = 25.0f;
  result.qMax1 = 12.0f;
  result.area2Total = 12.5f;
  // A position in sheetSpans held as a float: 2 picks sheet number 5, and at the scale of 0.5
  // column 105 shows 2, the whole part of 2.5.
  result.sheetSpanIndex = 2.0f;
  state.results[4].qDesign = 31.5f;
  state.results[4].sheetSpanIndex = 1.0f;
  state.results[1].distToBranchEnd = 120.0f;
  state.branches.resize(4);
  state.branches[1] = engine::BranchRow{.firstLine = 1, .lastLine = 4};
  state.branchCount = 1;
  state.sheetSpans.resize(3);
  state.sheetSpans[1].sheetNo = 3;
  state.sheetSpans[2].sheetNo = 5;
  state.sheetScale = 0.5;

  criteria.connect1 = 100.0;
  criteria.connect2 = 80.0;
  criteria.maxPeakFactor = 6.0;
  criteria.lpcd1 = 150.0;
  criteria.inflowType = 2.0;
  criteria.inflowEnd = 10.0;

  model::ApplyDefaultSettings(settings);
}

// The getter writes into items and the text is taken from there. Blanks are cut at the right end
// alone, so the leading blank of a right-aligned number such as " 2" stays and has to be part of
// the expected text.
std::string CatalogueFixture::Value(int code, std::int32_t index) {
  GetColumnValue(ctx, settings, code, index, items);
  return items[static_cast<std::size_t>(code)].value.TrimmedRight();
}

// The setter takes its text from the items entry, so the entry is filled first. Until DrawLines
// has run, lineObjects is empty and the edit has no entities to work on.
ColumnEdit CatalogueFixture::Set(int code, std::int32_t index, const std::string& text) {
  items[static_cast<std::size_t>(code)].value = text;
  return SetColumnValue(ctx, settings, lineObjects, code, index, items);
}

// Starts a new document on each call, so pointers and references taken from an earlier drawing
// must not be used afterwards. The z values are ground levels; the upper invert travels in the
// SEWER record instead.
void CatalogueFixture::DrawLines() {
  document = std::make_unique<cad::Document>();
  lines.assign(6, nullptr);
  for (int i = 1; i <= 5; ++i) {
    const model::SewerLine& line = network.sewerLines[static_cast<std::size_t>(i)];
    cad::Line& entity = document->ModelSpace().AddLine({line.x1, line.y1, line.groundUp},
                                                       {line.x2, line.y2, line.groundDown});
    cad::XData sewer;
    // Extended data is a list of group code and value pairs: 1001 names the application, 1000 is a
    // string and 1040 a real. Items are told apart by position, so the order of the appends
    // matters.
    sewer.Append(1001, "SEWER");
    sewer.Append(1000, line.fromManhole.Trimmed());
    sewer.Append(1000, line.toManhole.Trimmed());
    for (float value : {line.qAdd, line.area1, line.area2, line.pop1, line.pop2}) {
      sewer.Append(1040, static_cast<double>(value));
    }
    sewer.Append(1000, line.lateralName.Trimmed());
    for (float value : {line.diameter, line.slope, line.minCover, line.sewerItem12}) {
      sewer.Append(1040, static_cast<double>(value));
    }
    sewer.Append(1040, 3.0);
    sewer.Append(1040, static_cast<double>(line.invertUp));
    sewer.Append(1000, "");
    entity.SetXData(sewer);
    cad::XData asbuilt;
    asbuilt.Append(1001, "asbilt");
    // Items 1, 2, 8 and 15 are blank strings and the other items hold their own number, so a test
    // can see from a value which position it came from.
    for (int item = 1; item <= 15; ++item) {
      const bool text = item == 1 || item == 2 || item == 8 || item == 15;
      asbuilt.Append(text ? 1000 : 1040,
                     text ? cad::Value("") : cad::Value(static_cast<double>(item)));
    }
    entity.SetXData(asbuilt);
    lines[static_cast<std::size_t>(i)] = &entity;
  }
  // The same pointers as base class entities, still indexed by line number, with a null at index
  // 0.
  lineObjects.assign(lines.begin(), lines.end());
}

}  // namespace duvra::catalogue::testing
