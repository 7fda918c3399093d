#pragma once
// Draws a town's sewer network the way an engineer prepares a drawing before running the program:
// plain LINEs on "sewer" along a street grid, each drawn in whichever direction the hand went;
// outfalls marked by inserts of the program's "Endblock" (the drawing holds the program's standard
// blocks); surveyed ground levels as number texts on "ELEVATION"
// over a terrain that falls toward the outfalls; catchment zones outlined by LINEs on
// "AREA-DENSITY", each with its density texts on "DENSITY". The same options and seed always give
// the same drawing.

#include <cstdint>
#include <vector>

#include "cad/document.h"

namespace duvra::drawgen {

struct TownOptions {
  std::int64_t lineCount = 300;  // sewer lines, outfall lines included: kMinLines..kMaxLines
  std::uint64_t seed = 1;
  int outfallCount = 2;  // 1..16, never more than a quarter of the lines
  int zoneCount = 3;     // 1..16, each at least one street wide
  bool relief = false;   // hills and hollows of a few metres over the rising terrain
  // Each zone's texts give its persons ("P1=", "P2=": the densities times the zone's area) in
  // place of its densities ("D1=", "D2=").
  bool populationTexts = false;
};

inline constexpr std::int64_t kMinLines = 100;
inline constexpr std::int64_t kMaxLines = 100'000;

// What was drawn, for callers that check or report it.
struct TownSummary {
  std::int64_t lines = 0;
  int outfalls = 0;
  std::int64_t elevationTexts = 0;
  int zones = 0;
  int columns = 0, rows = 0;  // street grid
  double lowestGround = 0, highestGround = 0;
};

// The layers and the fixed look of the drawing.
inline constexpr const char* kSewerLayer = "sewer";
inline constexpr const char* kElevationLayer = "ELEVATION";
inline constexpr const char* kZoneLayer = "AREA-DENSITY";
inline constexpr const char* kDensityLayer = "DENSITY";
inline constexpr const char* kOutfallBlock = "Endblock";

// Draws into the document's model space (which should be empty). Throws std::invalid_argument
// for options out of range.
TownSummary DrawTown(cad::Document& document, const TownOptions& options);

// Densities per hectare written for zone `zone` (0-based): stage 1 and stage 2.
double ZoneDensity1(int zone);
double ZoneDensity2(int zone);

}  // namespace duvra::drawgen
