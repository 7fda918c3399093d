/*
 * Turns the sewer lines of a network into a table of pipe length by diameter and depth band, in a
 * text file and in the log. One pass over the lines adds lengths and length-times-depth products
 * to the depth totals of each line's diameter row; a second pass over the rows divides them into
 * mean depths and prints. The totals live in the shared network tables, so they must be cleared
 * before the first pass, and they remain there afterwards. The file's outcome is settled by the
 * commit at the end.
 */
#include "tables/depth_report.h"

#include <algorithm>
#include <array>
#include <string>

#include "cad/document.h"
#include "engine/depth_bands.h"
#include "engine/hydraulics.h"
#include "support/geometry.h"
#include "support/numbers.h"
#include "tables/text_report.h"

namespace duvra::tables {

namespace {

constexpr int kBands = 8;
// Positions of the sums in a diameter row's depth totals.
constexpr int kBandLength = 0;    // 0..7
// Band b keeps its length at b and its sum of length times mean depth at 8 + b, so the two stay in
// step.
constexpr int kBandDepthSum = 8;  // 8..15
constexpr int kTotalLength = 16;
constexpr int kExistLength = 17;

constexpr std::string_view kHeading4 =
    "(mm)   (m)                d<dp        d<dp+1        d<dp+2        d<dp+3          d<dp+4"
    "        d<dp+5         d<dp6           d>dp6";

void WriteHeading(TextReport& report) {
  report.Text(std::string(168, '-')).EndLine();
  report.Text(std::string(45, ' ') + "Summery of Pipe Length  in Depth (m)").EndLine();
  report
      .Text(std::string(14, ' ') + std::string(125, '-') + std::string(12, ' ') + "Exist" +
            std::string(8, ' ') + "Total")
      .EndLine();
  report.Text(kHeading4).EndLine();
  report.Text(std::string(167, '-')).EndLine();
}

// Adds one new line's band lengths and the depth sums of its parts to its row.
void AddNewLine(model::DiameterRow& row, const engine::DepthBands& split, float length) {
  // Walks from the deepest band up, with `upper` as the bottom of the stretch not yet handled.
  // With base depth 2 and depths 1.5 to 3.5, the means are 3.25 (3 to 3.5), 2.5 (2 to 3) and 1.75
  // (1.5 to 2).
  std::array<float, kBands> lengths{};
  for (int b = 0; b < kBands; ++b) lengths[b] = static_cast<float>(split.lengths[b]);
  const float dp = row.baseDepth;
  const float dmin = split.minDepth;
  float upper = split.maxDepth;
  // Deepest first: band b (index b - 1) lies below dp + (b - 2).
  for (int b = kBands; b >= 2; --b) {
    const float boundary = dp + static_cast<float>(b - 2);
    const float part = lengths[static_cast<std::size_t>(b - 1)];
    if (part > 0.0f) {
      // The shallowest band a line reaches ends at the line's own least depth, not at the band's
      // boundary.
      const float lower = std::max(dmin, boundary);
      const float mean = (upper + lower) / 2.0f;
      row.depthTotals[kBandDepthSum + b - 1] += part * mean;
      upper = boundary;
    }
  }
  if (lengths[0] > 0.0f) {
    const float mean = (upper + dmin) / 2.0f;
    row.depthTotals[kBandDepthSum] += lengths[0] * mean;
  }
  for (int b = 0; b < kBands; ++b) row.depthTotals[kBandLength + b] += lengths[b];
  row.depthTotals[kTotalLength] += length;
}

}  // namespace

command::Outcome WriteDepthReport(acad::AcadContext& context) {
  // Tested before the path is chosen, so that no file is asked for when there is nothing to write.
  if (context.panel.excelMode != 0) return command::Outcome::Done;
  const std::optional<std::filesystem::path> path =
      ReportPath(context.session.acadDoc, "out", "Save the depth report", context.ui);
  if (!path) return command::Outcome::Cancelled;
  return WriteDepthReport(context, *path);
}

command::Outcome WriteDepthReport(acad::AcadContext& context, const std::filesystem::path& path) {
  if (context.panel.excelMode != 0) return command::Outcome::Done;
  TextReport report(path);
  context.feedback.LogText("Length of Pipe in Depth :");

  model::NetworkTables& network = context.network;
  const std::int32_t rows =
      std::clamp<std::int32_t>(network.diameterCount, 0, model::NetworkTables::kDiameterRows - 1);
  // The sums are built with +=, so a second run would count every line twice without this.
  for (std::int32_t r = 1; r <= rows; ++r) {
    network.diameterTable[static_cast<std::size_t>(r)].depthTotals.fill(0.0f);
  }

  const engine::EngineContext engine = context.Engine();
  std::int32_t lastRow = 1;
  for (std::int32_t i = 1; i <= network.lineCount; ++i) {
    const model::SewerLine& line = network.sewerLines[static_cast<std::size_t>(i)];
    const std::int32_t r = engine::FindDiameterRow(network, line.diameter);
    if (r < 1) continue;  // larger than every diameter of the table
    const bool existing = line.status.HasFlag(U'E');
    const bool pressure = line.status.HasFlag(U'F');
    // Pressure lines do not extend the printed range. As it starts at 1, the first row is printed
    // even when no line uses it.
    if (!pressure) lastRow = std::max(lastRow, r);
    model::DiameterRow& row = network.diameterTable[static_cast<std::size_t>(r)];
    if (!existing && !pressure) {
      const engine::DepthBands split = engine::SplitLengthByDepthBand(engine, i);
      if (split.measured) {
        AddNewLine(row, split, line.length);
      } else {
        context.feedback.LogText("Line " + std::to_string(i) +
                                 " has no length: it is left out of the depth bands.");
        row.depthTotals[kTotalLength] += line.length;
      }
    } else if (existing) {
      // An existing pressure line counts as existing length but not in the total; a new pressure
      // line adds to neither.
      row.depthTotals[kExistLength] += line.length;
      if (!pressure) row.depthTotals[kTotalLength] += line.length;
    }
  }

  WriteHeading(report);
  for (std::int32_t r = 1; r <= std::min(lastRow, rows); ++r) {
    const model::DiameterRow& row = network.diameterTable[static_cast<std::size_t>(r)];
    std::array<float, kBands> means{};
    for (int b = 0; b < kBands; ++b) {
      const float length = row.depthTotals[kBandLength + b];
      // Weighted by length: 10 m at 2.5 and 30 m at 2.9 give 112 / 40 = 2.8. An empty band keeps
      // 0, which avoids dividing by zero.
      if (length > 0.0f) means[b] = row.depthTotals[kBandDepthSum + b] / length;
    }
    context.feedback.LogText("Dia = " + support::NumberText(row.diameter) +
                             "           Base Depth(m)= " + support::NumberText(row.baseDepth));
    for (int b = 0; b < kBands; ++b) {
      if (means[b] > 0.0f) {
        context.feedback.LogText("L=" + support::FormatFixed(row.depthTotals[kBandLength + b], 0) +
                                 " Depth=" + support::FormatFixed(means[b], 2));
      }
    }
    context.feedback.LogText("Total Len" + support::NumberText(row.diameter) + "= " +
                             support::NumberText(row.depthTotals[kTotalLength]) + " m");

    report.Number(row.diameter).NextZone().Number(row.baseDepth);
    for (int b = 0; b < kBands; ++b) report.NextZone().Number(row.depthTotals[kBandLength + b]);
    report.NextZone().Number(row.depthTotals[kExistLength]);
    report.NextZone().Number(row.depthTotals[kTotalLength]);
    report.EndLine();
    // These 15 characters run past the second 14-character zone's start, so the first mean lands
    // at column 28, under the first band length.
    report.Text("    DEP        ");
    for (int b = 0; b < kBands; ++b) report.NextZone().Number(means[b]);
    report.EndLine();
  }
  report.FormFeed();
  // An empty text means success; otherwise the same text goes to the log, the message and the
  // outcome.
  if (const std::string failure = report.Commit(); !failure.empty()) {
    context.feedback.LogText(failure);
    context.feedback.ShowMessage(failure);
    return command::Outcome::StoppedBecause(failure);
  }
  return command::Outcome::Done;
}

}  // namespace duvra::tables
