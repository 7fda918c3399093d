#pragma once
// The project criteria declared once: for each criterion the record item of the project marker
// that holds it, the value a newly prepared drawing gets, the row of the project form that shows
// it and the cell of the design workbook's sheet "project". The criteria record, the project form
// and the workbook all read and write the criteria through this table.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "acad/record_layout.h"
#include "model/project_criteria.h"
#include "support/numbers.h"

namespace duvra::acad::criteria {

using layout::Kind;
using model::ProjectCriteria;

// The records of the marker, in the order they are written ("None": a criterion no record holds).
enum class Record { Criteria, Runoff, Infiltration, Population, Title, SheetIndex, None };
inline constexpr std::array<std::string_view, 6> kApplications = {
    "Criteria", "Runoff", "Infiltration", "Population", "Title", "Sheetindex"};

// Title items 10 and 11 hold the panel's "Dia Select :" and "System :" choices, not criteria.
inline constexpr std::size_t kDiaSelectItem = 10;
inline constexpr std::size_t kSystemTypeItem = 11;

// The value a new drawing's record gets; an item without one takes the code and value of the same
// item of the record written before it.
struct Initial {
  bool set = false;
  double number = 0.0;
  const char* text = nullptr;
};
constexpr Initial Zero() { return {true, 0.0, nullptr}; }
constexpr Initial Starts(double number) { return {true, number, nullptr}; }
constexpr Initial Starts(const char* text) { return {true, 0.0, text}; }
inline constexpr Initial kKept{};

// The simple pages of the project form: a row of caption and box. A row without a caption is
// filled but not shown.
enum class Page { None, Title, Criteria, Storm, SheetIndex };
struct FormRow {
  constexpr FormRow(Page page = Page::None, int row = 0, const char* caption = "")
      : page(page), row(row), caption(caption) {}
  Page page;
  int row;
  const char* caption;
};

// A cell of the workbook's sheet "project" (row 0: none) and the label in column 1 of its row.
// A cell with a mode is written and read only while that mode is (curve) or is not (!curve) the
// curve mode.
inline constexpr std::int16_t kCurveMode = 3;
struct SheetCell {
  constexpr SheetCell(int row = 0, int column = 2, const char* label = nullptr,
                      std::int16_t ProjectCriteria::*mode = nullptr, bool curve = false)
      : row(row), column(column), label(label), mode(mode), curve(curve) {}
  int row;
  int column;
  const char* label;
  std::int16_t ProjectCriteria::*mode;
  bool curve;
};

// What values a criterion takes. Water use, populations and densities, areas, flows, cover,
// velocities, times, sheet sizes, the load and peak factors and Min QD cannot be negative (the
// load factor's and the peak factors' 0 keep their meaning: "the default", "computed"); levels
// and the storm coefficients can. The depth ratio of the minimum-velocity rule is a part of the
// pipe's depth, and no sewer is laid to keep a velocity above 10 m/s: larger values leave no
// design to find.
inline constexpr double kNoLimit = 1e300;
inline constexpr double kMostMinVelocity = 10.0;
enum class Holds {
  Value,  // what the member's kind says: numbers are judged, texts are free
  YesNo,  // a text switch: "Y" or "N", either case
};
struct Rule {
  double least = -kNoLimit;
  double most = kNoLimit;
  Holds holds = Holds::Value;
  double zeroGives = 0.0;  // what a 0 (and so an empty box) is stored as
};
inline constexpr Rule kAnyValue{};
inline constexpr Rule kNotNegative{0.0};
// The load factor's 0 stands for the default factor 1 and is stored as 1.
inline constexpr Rule kLoadFactor{0.0, kNoLimit, Holds::Value, 1.0};

struct Criterion {
  constexpr Criterion(Record record, layout::Item<ProjectCriteria> item, Initial initial,
                      FormRow form = {}, SheetCell sheet = {}, Rule rule = kAnyValue)
      : record(record), item(item), initial(initial), form(form), sheet(sheet), rule(rule) {}
  Record record;
  layout::Item<ProjectCriteria> item;
  Initial initial;
  FormRow form;
  SheetCell sheet;
  Rule rule;
};

using C = ProjectCriteria;

// Items of a record are listed in order (the record is written in table order).
// One criterion a line or two.
// clang-format off
inline constexpr std::array<Criterion, 63> kCriteria{{
    // "Criteria"
    {Record::Criteria, {1, Kind::Real, &C::lpcd1}, Zero(),
     {Page::Criteria, 0, "LPCD1"}, {6, 2, "LPCD1"}, kNotNegative},
    {Record::Criteria, {2, Kind::Real, &C::lpcd2}, Zero(),
     {Page::Criteria, 1, "LPCD2"}, {7, 2, "LPCD2"}, kNotNegative},
    {Record::Criteria, {3, Kind::Real, &C::connect1}, Starts(100),
     {Page::Criteria, 2, "Connect1"}, {8, 2, "Connect1:"}, kNotNegative},
    {Record::Criteria, {4, Kind::Real, &C::connect2}, Starts(100),
     {Page::Criteria, 3, "Connect2"}, {9, 2, "Connect2:"}, kNotNegative},
    {Record::Criteria, {5, Kind::Real, &C::groundWaterLevel}, Zero(),
     {Page::Criteria, 4, "Ground Water Level"}, {10, 2, "Ground Water Level:"}},
    {Record::Criteria, {6, Kind::Real, &C::loadFactor}, Zero(),
     {Page::Criteria, 5, "Load Factor"}, {}, kLoadFactor},
    {Record::Criteria, {7, Kind::Real, &C::minCover}, Zero(),
     {Page::Criteria, 6, "minCover(m)"}, {12, 2, "Mincover:"}, kNotNegative},
    {Record::Criteria, {8, Kind::Real, &C::minVelocity}, Zero(),
     {Page::Criteria, 7, "minVelocity"}, {13, 2, "Min velocity:"}, {0.0, kMostMinVelocity}},
    {Record::Criteria, {9, Kind::Real, &C::minHD}, Starts(1),
     {Page::Criteria, 8, "min H/D"}, {14, 2, "Min H/D:"}, {0.0, 1.0}},
    {Record::Criteria, {10, Kind::Real, &C::mhHeadloss}, Zero(),
     {Page::Criteria, 9, "Mh. headloss"}, {15, 2, "Mh HeadLoss:"}},
    {Record::Criteria, {11, Kind::Text, &C::nVariable}, Starts("N"),
     {Page::Criteria, 10, "'n' variable"}, {16, 2, "n variable:"},
     {-kNoLimit, kNoLimit, Holds::YesNo}},
    {Record::Criteria, {12, Kind::Real, &C::maxPeakFactor}, Starts(5),
     {Page::Criteria, 13, "Limit Max Of Pf"}},
    // "Runoff": I = A / (T + C)^B
    {Record::Runoff, {1, Kind::Real, &C::returnPeriod}, Zero(),
     {Page::Storm, 0, "Return period :"}, {25, 2, "Return period :"}, kNotNegative},
    {Record::Runoff, {2, Kind::Real, &C::minConcTime}, Zero(),
     {Page::Storm, 1, "min  Con.Time:"}, {26, 2, "min  Con.Time:"}, kNotNegative},
    {Record::Runoff, {3, Kind::Real, &C::stormA1}, Zero(),
     {Page::Storm, 2, "A1 coef. :"}, {27, 2, "A1 coef. :"}},
    {Record::Runoff, {4, Kind::Real, &C::stormB1}, Zero(),
     {Page::Storm, 3, "B1 coef. :"}, {28, 2, "B1 coef. :"}},
    {Record::Runoff, {5, Kind::Real, &C::stormC1}, Zero(),
     {Page::Storm, 4, "C1 coef. :"}, {29, 2, "C1 coef. :"}},
    {Record::Runoff, {6, Kind::Real, &C::midConcTime}, Starts(180),
     {Page::Storm, 5, "Intermediate  Con.Time:"}, {30, 2, "Intermediate  Con.Time:"},
     kNotNegative},
    {Record::Runoff, {7, Kind::Real, &C::stormA2}, Zero(),
     {Page::Storm, 6, "A2 coef. :"}, {31, 2, "A2 coef. :"}},
    {Record::Runoff, {8, Kind::Real, &C::stormB2}, Zero(),
     {Page::Storm, 7, "B2 coef. :"}, {32, 2, "B2 coef. :"}},
    {Record::Runoff, {9, Kind::Real, &C::stormC2}, Zero(),
     {Page::Storm, 8, "C2 coef. :"}, {33, 2, "C2 coef. :"}},
    {Record::Runoff, {10, Kind::Real, &C::runoffC}, Starts(0.5),
     {Page::Storm, 9, "C Valu :"}, {34, 2, "C Valu :"}, kNotNegative},
    {Record::Runoff, {11, Kind::Real, &C::inletTime}, Starts(4),
     {Page::Storm, 10, "Inlet Time:"}, {35, 2, "Inlet Time:"}, kNotNegative},
    {Record::Runoff, {12, Kind::Real, &C::areaCoef}, Starts(1),
     {Page::Storm, 11, "Area coef. :"}, {36, 2, "Area coef. :"}},
    // "Infiltration"
    {Record::Infiltration, {1, Kind::Real, &C::infiltrationType}, Starts(1),
     {}, {22, 2, "Infiltration :"}},
    {Record::Infiltration, {2, Kind::Real, &C::infiltrationEnd}, Zero(),
     {}, {22, 3, nullptr, &C::infiltrationType, false}, kNotNegative},
    {Record::Infiltration, {3, Kind::Real, &C::infiltrationFirst}, Zero(),
     {}, {22, 4, nullptr, &C::infiltrationType, false}, kNotNegative},
    {Record::Infiltration, {4, Kind::Real, &C::infiltCurveArea1}, Zero(),
     {}, {22, 3, nullptr, &C::infiltrationType, true}, kNotNegative},
    {Record::Infiltration, {5, Kind::Real, &C::infiltCurveValue1}, Zero(),
     {}, {22, 4, nullptr, &C::infiltrationType, true}, kNotNegative},
    {Record::Infiltration, {6, Kind::Real, &C::infiltCurveArea2}, Zero(),
     {}, {22, 5, nullptr, &C::infiltrationType, true}, kNotNegative},
    {Record::Infiltration, {7, Kind::Real, &C::infiltCurveValue2}, kKept,
     {}, {22, 6, nullptr, &C::infiltrationType, true}, kNotNegative},
    {Record::Infiltration, {8, Kind::Real, &C::inflowFirst}, kKept, {}, {}, kNotNegative},
    {Record::Infiltration, {9, Kind::Real, &C::inflowEnd}, kKept, {}, {}, kNotNegative},
    {Record::Infiltration, {10, Kind::Real, &C::inflowType}, kKept, {}, {}, kNotNegative},
    {Record::Infiltration, {11, Kind::Real, &C::qmax1Option}, kKept},
    // "Population": horizon 2 first
    {Record::Population, {1, Kind::Real, &C::population2Type}, Starts(1),
     {}, {19, 2, "Population2 :"}},
    {Record::Population, {2, Kind::Real, &C::pop2CurveArea1}, Zero(),
     {}, {19, 3, nullptr, &C::population2Type, true}, kNotNegative},
    {Record::Population, {3, Kind::Real, &C::pop2CurveDensity1}, Zero(),
     {}, {19, 4, nullptr, &C::population2Type, true}, kNotNegative},
    {Record::Population, {4, Kind::Real, &C::pop2CurveArea2}, Zero(),
     {}, {19, 5, nullptr, &C::population2Type, true}, kNotNegative},
    {Record::Population, {5, Kind::Real, &C::pop2CurveDensity2}, Zero(),
     {}, {19, 6, nullptr, &C::population2Type, true}, kNotNegative},
    {Record::Population, {6, Kind::Real, &C::population1Type}, Starts(1),
     {}, {18, 2, "Population1 :"}},
    {Record::Population, {7, Kind::Real, &C::pop1CurveArea1}, kKept,
     {}, {18, 3, nullptr, &C::population1Type, true}, kNotNegative},
    {Record::Population, {8, Kind::Real, &C::pop1CurveDensity1}, kKept,
     {}, {18, 4, nullptr, &C::population1Type, true}, kNotNegative},
    {Record::Population, {9, Kind::Real, &C::pop1CurveArea2}, kKept,
     {}, {18, 5, nullptr, &C::population1Type, true}, kNotNegative},
    {Record::Population, {10, Kind::Real, &C::pop1CurveDensity2}, kKept,
     {}, {18, 6, nullptr, &C::population1Type, true}, kNotNegative},
    // "Title": item 7 holds the minimum design flow as text (its leading number is the value)
    {Record::Title, {1, Kind::Text, &C::projectName}, Starts(""),
     {Page::Title, 0, "Project :"}, {2, 2, "Project Name:"}},
    {Record::Title, {2, Kind::Text, &C::designerName}, Starts(""),
     {Page::Title, 1, "Designer :"}, {3, 2, "Designer:"}},
    {Record::Title, {3, Kind::Text, &C::projectDate}, Starts(""),
     {Page::Title, 2, "Date "}, {4, 2, "Date"}},
    {Record::Title, {4, Kind::Text, &C::titleLine4}, Starts(""), {}, {5, 2}},
    {Record::Title, {5, Kind::Text, &C::titleLine5}, Starts(""), {Page::Title, 3}},
    {Record::Title, {6, Kind::Text, &C::firstSheetNumber}, Starts(""),
     {Page::Title, 4, "First Sheet Number "}},
    {Record::Title, {7, Kind::Text, &C::minQd}, kKept, {Page::Criteria, 14, "Min QD"}, {},
     kNotNegative},
    {Record::Title, {8, Kind::Real, &C::peakFactor1}, kKept,
     {Page::Criteria, 11, "Peak factor (1)"}, {}, kNotNegative},
    {Record::Title, {9, Kind::Real, &C::peakFactor2}, kKept,
     {Page::Criteria, 12, "Peak factor (2)"}, {}, kNotNegative},
    // "Sheetindex"
    {Record::SheetIndex, {1, Kind::Real, &C::sheetOriginX}, kKept,
     {Page::SheetIndex, 0, "Base Point(Left) X:"}},
    {Record::SheetIndex, {2, Kind::Real, &C::sheetOriginY}, kKept,
     {Page::SheetIndex, 1, "Base Point(Top) Y:"}},
    {Record::SheetIndex, {3, Kind::Real, &C::sheetLength}, kKept,
     {Page::SheetIndex, 2, "Sheet Length :"}, {}, kNotNegative},
    {Record::SheetIndex, {4, Kind::Real, &C::sheetHeight}, kKept,
     {Page::SheetIndex, 3, "Sheet Height :"}, {}, kNotNegative},
    {Record::SheetIndex, {5, Kind::Real, &C::gridSpace}, kKept,
     {Page::SheetIndex, 4, "Grid Space:"}, {}, kNotNegative},
    {Record::SheetIndex, {6, Kind::Real, &C::sheetRows}, kKept,
     {Page::SheetIndex, 5, "Rows:"}, {}, kNotNegative},
    {Record::SheetIndex, {7, Kind::Real, &C::sheetCols}, kKept,
     {Page::SheetIndex, 6, "Cols:"}, {}, kNotNegative},
    // Not in the record: item 7 of "Title" as stored, and the workbook's inflow.
    {Record::None, {0, Kind::Text, &C::titleRow5}, kKept, {Page::Title, 5}},
    {Record::None, {0, Kind::Real, &C::excelInflow}, kKept, {}, {11, 2, "Inflow:"},
     kNotNegative},
}};
// clang-format on

// True for a criterion the design reads as a number (the others are texts: names, dates, the
// 'n' switch).
constexpr bool IsNumber(const Criterion& criterion) {
  return !std::holds_alternative<std::monostate>(criterion.item.member) &&
         !std::holds_alternative<std::string ProjectCriteria::*>(criterion.item.member);
}

// The one rule of what a criterion takes. Why a number cannot be taken for the criterion, as the
// end of a sentence about it ("cannot be negative"); empty when it can.
std::string NumberFault(const Criterion& criterion, double value);
// The same for a text typed on the project form or read from a workbook cell, by the one reading
// of a criterion's text: a number criterion takes the text's leading number ("1.2 m" is 1.2, an
// empty text 0) and refuses a text that does not begin with a number, a decimal comma ("1,5")
// and a number outside the rule; the 'n' switch takes Y, N or nothing (model::ReadSwitch); the
// other text criteria take any text.
std::string TextFault(const Criterion& criterion, std::string_view text);
// The same for the value the criteria hold, as a drawing or a workbook gave it: an unset value
// and an empty text are taken (the design reads them as 0, the switch as N).
std::string StoredFault(const Criterion& criterion, const ProjectCriteria& criteria);
// The stored value as a message shows it ("-50", "\"n/a\"").
std::string StoredText(const Criterion& criterion, const ProjectCriteria& criteria);
// The one message line of a value refused for a criterion, typed on the form or read from a cell:
// the value as given (quoted when a text), why it is refused, what the criterion keeps (as the
// criteria hold it now) and what it takes.
std::string RefusalText(const Criterion& criterion, const std::string& name,
                        const std::string& given, const std::string& fault,
                        const ProjectCriteria& criteria);

// What the criterion takes, for a message: "a number", "a number of 0 or more", "Y or N", and
// what its 0 is stored as where that is not 0.
std::string WantedValue(const Criterion& criterion);
// The criterion's name for a message: its caption on the project form or its label on the
// workbook's sheet "project", or the page and box that edit it.
std::string CriterionName(const Criterion& criterion);

// Every criterion the criteria hold in breach of the rule, one line each ("LPCD2 holds -50, which
// cannot be negative"); empty when there is none.
std::vector<std::string> StoredFaults(const ProjectCriteria& criteria);

// The criterion a member is held by (a programming error when none is).
template <class T>
constexpr const Criterion& CriterionOf(T ProjectCriteria::*member) {
  for (const Criterion& criterion : kCriteria) {
    const layout::Member<ProjectCriteria>& held = criterion.item.member;
    if (std::holds_alternative<T ProjectCriteria::*>(held) &&
        std::get<T ProjectCriteria::*>(held) == member) {
      return criterion;
    }
  }
  throw std::logic_error("no criterion holds that member");
}

}  // namespace duvra::acad::criteria
