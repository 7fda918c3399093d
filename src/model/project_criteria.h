#pragma once

// The project's design criteria: one struct that the flow computation, the sizing, the reports and
// the project form share. Storage follows the criteria record: "number" items are unset until the
// first load or edit (CriteriaNumber), "integer" items are 16-bit, "single" items 32-bit, texts
// are strings. Readers that need a number from an unset item take 0 (see Num()).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace duvra::model {

// A criterion value: unset, a number, or a text taken from a workbook cell. A text is kept as it
// was read, so that it is shown and exchanged unchanged; computations and the drawing's record see
// its leading number. Assigning a number drops the text.
class CriteriaNumber {
 public:
  CriteriaNumber() = default;
  CriteriaNumber(std::nullopt_t) {}  // NOLINT(google-explicit-constructor): optional-like
  CriteriaNumber(double number) : number_(number) {}  // NOLINT(google-explicit-constructor)
  CriteriaNumber(std::optional<double> number)        // NOLINT(google-explicit-constructor)
      : number_(number) {}

  // A text criterion; its number is the text's leading number (0 for a text without one).
  static CriteriaNumber FromText(std::string text);

  bool has_value() const { return number_.has_value(); }
  explicit operator bool() const { return number_.has_value(); }
  double operator*() const { return *number_; }
  double value() const { return number_.value(); }
  double value_or(double fallback) const { return number_.value_or(fallback); }
  void reset() { *this = CriteriaNumber(); }

  // The text the value was read from, or nullptr for a number or an unset value.
  const std::string* Text() const { return isText_ ? &text_ : nullptr; }

  friend bool operator==(const CriteriaNumber&, const CriteriaNumber&) = default;
  friend bool operator==(const CriteriaNumber& value, double number) {
    return value.number_ == number;
  }
  friend bool operator==(const CriteriaNumber& value, std::nullopt_t) { return !value.number_; }

 private:
  std::optional<double> number_;
  bool isText_ = false;
  std::string text_;
};

// Value of a number item as the computations see it: an unset item reads as 0.
inline double Num(const CriteriaNumber& value) { return value.value_or(0.0); }

// A Y/N switch read from its text: the blanks around the letter are not part of it, and "Y" in
// either case is on, "N" in either case and an empty text off. No value for any other text.
std::optional<bool> ReadSwitch(std::string_view text);

// Built-in coefficients of the infiltration table (area classes " 0-2" .. ">5000" ha). The
// criteria start from them, so the infiltration curve gives flows before the table is edited.
inline constexpr std::array<float, 20> kBuiltInInfiltrationB = {
    1.25f, 0.4f, 0.7f,  0.5f,   0.7f,   0.5f,   0.58f,  0.5f,   0.45f,  0.4f,
    0.25f, 0.2f, 0.12f, 0.246f, 0.137f, 0.157f, 0.123f, 0.087f, 0.087f, 0.087f};
inline constexpr std::array<float, 20> kBuiltInInfiltrationC = {
    0.0f,  0.9f,  1.2f,  1.0f, 1.0f,  2.2f,  2.4f,  3.0f,  5.0f,   7.5f,
    16.5f, 20.0f, 28.0f, 9.1f, 30.9f, 24.9f, 38.5f, 57.9f, 57.79f, 57.79f};

struct ProjectCriteria {
  // "Criteria" record (12 items).
  CriteriaNumber lpcd1;             // l/person/day, horizon 1 ("LPCD1")
  CriteriaNumber lpcd2;             // l/person/day, horizon 2 ("LPCD2")
  CriteriaNumber connect1;          // percent connected, horizon 1
  CriteriaNumber connect2;          // percent connected, horizon 2
  CriteriaNumber groundWaterLevel;  // elevation, m
  CriteriaNumber loadFactor;        // multiplier of the design flow; <= 0 is taken as 1
  CriteriaNumber minCover;          // project-wide minimum cover, m
  CriteriaNumber minVelocity;       // m/s
  CriteriaNumber minHD;             // minimum filling ratio of the minimum-velocity rule
  CriteriaNumber mhHeadloss;        // least invert drop from the main upstream line, m
  std::string nVariable;            // switches the variable-n correction on (see VariableNOn)
  CriteriaNumber maxPeakFactor;     // cap of the computed peak factor; < 1 is taken as 5

  // "Runoff" record (12 items): I = A / (T + C)^B.
  CriteriaNumber returnPeriod;
  CriteriaNumber minConcTime;  // min
  CriteriaNumber stormA1;
  CriteriaNumber stormB1;
  CriteriaNumber stormC1;
  CriteriaNumber midConcTime;  // min; the second relation applies at or above it
  CriteriaNumber stormA2;
  CriteriaNumber stormB2;
  CriteriaNumber stormC2;
  CriteriaNumber runoffC;    // runoff coefficient
  CriteriaNumber inletTime;  // min
  CriteriaNumber areaCoef;

  // "Infiltration" record (11 items).
  int16_t infiltrationType = 0;    // 1 m3/d/km, 2 m3/d/cm of dia/km, 3 curve table, 4 l/person/day
  CriteriaNumber infiltrationEnd;  // horizon 2 ("END")
  CriteriaNumber infiltrationFirst;  // horizon 1 ("First")
  CriteriaNumber infiltCurveArea1;
  CriteriaNumber infiltCurveValue1;
  CriteriaNumber infiltCurveArea2;
  CriteriaNumber infiltCurveValue2;
  CriteriaNumber inflowFirst;
  CriteriaNumber inflowEnd;
  CriteriaNumber inflowType;  // 1 m3/ha/d, 2 % of average flow, 3 l/person/day, 4 % of peak flow
  int16_t qmax1Option = 0;    // 0..4, see the "Qmax1 option" captions

  // "Population" record (10 items; horizon 2 first).
  int16_t population2Type =
      0;  // 1 density, 2 population, 3 density curve, 4 total, 5 added flow only
  CriteriaNumber pop2CurveArea1;
  CriteriaNumber pop2CurveDensity1;
  CriteriaNumber pop2CurveArea2;
  CriteriaNumber pop2CurveDensity2;
  int16_t population1Type = 0;
  CriteriaNumber pop1CurveArea1;
  CriteriaNumber pop1CurveDensity1;
  CriteriaNumber pop1CurveArea2;
  CriteriaNumber pop1CurveDensity2;

  // "Title" record. Items 10 and 11 (diaSelect, systemType) belong to the panel state.
  std::string projectName;
  std::string designerName;
  std::string projectDate;
  std::string titleLine4;
  std::string titleLine5;
  std::string firstSheetNumber;
  std::string titleRow5;       // item 7 as stored (text); minQd holds its leading number
  CriteriaNumber minQd;        // minimum design flow, l/s; <= 0 means none
  CriteriaNumber peakFactor1;  // a value above 1 replaces the computed factor
  CriteriaNumber peakFactor2;

  // "Sheetindex" record (7 singles).
  float sheetOriginX = 0.0f;
  float sheetOriginY = 0.0f;
  float sheetLength = 0.0f;
  float sheetHeight = 0.0f;
  float gridSpace = 0.0f;
  float sheetRows = 0.0f;
  float sheetCols = 0.0f;

  // Not in the drawing record.
  // Infiltration table: Infilt = B * Area + C (l/s) for the twenty area classes 0..19.
  std::array<float, 20> infiltrationB = kBuiltInInfiltrationB;
  std::array<float, 20> infiltrationC = kBuiltInInfiltrationC;
  CriteriaNumber excelInflow;  // shown in the Load Factor row, exchanged as "Inflow:"
  // Multipliers 1..6 (element 0 unused): factorRow1[1..3] are the depth-class factors of the
  // manhole cost, factorRow1[6] and factorRow2[6] the ground-water factors of pipe and manholes.
  std::array<CriteriaNumber, 7> factorRow1{};
  std::array<CriteriaNumber, 7> factorRow2{};
  int16_t qAddIsTotal = 0;  // 1: each line's added flow is already the total of its catchment
};

// The 'n' variable as the design reads it: on only for a text ReadSwitch reads as on.
inline bool VariableNOn(const ProjectCriteria& criteria) {
  return ReadSwitch(criteria.nVariable).value_or(false);
}

}  // namespace duvra::model
