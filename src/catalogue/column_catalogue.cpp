// The column catalogue, one row per column: its two headings, the getter that writes its value
// text and the setter that stores an edited text (none for a computed or read-only column).
// Headings, value texts and edits all take the column from here.

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "catalogue/column_item.h"
#include "catalogue/column_reader.h"
#include "catalogue/column_values.h"
#include "catalogue/column_writer.h"

namespace duvra::catalogue {

namespace {

using Getter = void (ColumnReader::*)(int code);
using Setter = void (ColumnWriter::*)();
// A heading that follows the project, written over the row's own.
using ChosenHeading = void (*)(ColumnItem& item, const model::ProjectCriteria& criteria);

// Each row ties a column number to member function pointers, so headings, reading and editing need
// no switch over codes. The fields are filled by position in kRows: a row that has a chosen
// heading but no partner, such as 5, must still write the 0 between them. A row that stops after
// the getter gets a null setter, no partner and fixed headings.
struct ColumnRow {
  // Also the column's index in the items span. It is not the row's position in kRows, where 55 and
  // 56 come before 54.
  int code;
  // The two headings are views of string literals, which live as long as the program, so the table
  // owns no text.
  std::string_view heading1;
  std::string_view heading2;
  // The getter is given the code so that one function can serve several columns: DepthBandLength
  // is named by columns 46 to 53 and has only the code to tell them apart.
  Getter get;
  // A setter gets no code, so whatever distinguishes its column must be in its template arguments
  // or in the function itself. Null makes the column read-only, and SetColumnValue then returns an
  // empty edit.
  Setter set = nullptr;
  // 0 stands for no partner, so column 0 could never be one. The link has to be given in both
  // rows, as 12 names 13 and 13 names 12; RowsAreSound checks this.
  int partner = 0;  // the column the getter writes as well
  // When null, the two headings above are used as they stand.
  ChosenHeading chosenHeading = nullptr;
};

// Densities or populations, by the population input mode of each horizon.
void Population1Heading(ColumnItem& item, const model::ProjectCriteria& criteria) {
  // Only the first heading changes; "Sub" from the row stays below it. Any mode other than 1 gives
  // the population heading.
  item.heading1 = criteria.population1Type == 1 ? "Den sity1" : "Pop.1 ";
}
void Population2Heading(ColumnItem& item, const model::ProjectCriteria& criteria) {
  // Works for column 9 as the function above does for column 5, but follows population2Type, so
  // the two horizons can be headed differently.
  item.heading1 = criteria.population2Type == 1 ? "Density2 " : "Pop.2";
}
// A total or a sub-catchment added flow.
void AddedFlowHeading(ColumnItem& item, const model::ProjectCriteria& criteria) {
  // Here the second heading is the one replaced: column 54 keeps "Qadd(l/S)" above, and its row
  // leaves the second heading empty because this function always supplies it.
  item.heading2 = criteria.qAddIsTotal == 1 ? " Total  " : "  Sub   ";
}

using R = ColumnReader;
using W = ColumnWriter;
using L = model::SewerLine;
using Res = engine::LineResult;
using Dia = model::DiameterRow;
using Style = model::StyleRow;
// Short names for the template arguments in kRows. The record goes to the line setters, with
// kAsbuilt beside the asbuilt text fields; the branch end goes to the branch getters, so column 89
// reads fromManhole with kFirst and column 90 reads toManhole with kLast.
constexpr LineRecord kSewer = LineRecord::Sewer;
constexpr LineRecord kAsbuilt = LineRecord::Asbuilt;
constexpr BranchEnd kFirst = BranchEnd::First;
constexpr BranchEnd kLast = BranchEnd::Last;

// In the order the headings are written (55 and 56 before 54, 106 before 105).
constexpr ColumnRow kRows[] = {
    {1, "Manhole", " From   ", &R::LineText<&L::fromManhole>,
     &W::LineText<&L::fromManhole, kSewer, 1>},
    {2, "Manhole", " To    ", &R::LineText<&L::toManhole>, &W::LineText<&L::toManhole, kSewer, 2>},
    {3, " Area1", " Sub   ", &R::LineFixed<&L::area1, 3>, &W::LineNumber<&L::area1, kSewer, 4>},
    {4, " Area1", "Total  ", &R::ResultFixed<&Res::area1Total, 3>,
     &W::ResultNumber<&Res::area1Total>},
    {5, "", "Sub   ", &R::LineFixed<&L::pop1, 0>, &W::LineNumber<&L::pop1, kSewer, 6>, 0,
     Population1Heading},
    {6, "Pop.1", "Total  ", &R::ResultFixed<&Res::pop1Total, 0>, &W::ResultNumber<&Res::pop1Total>},
    {7, " Area2", " Sub   ", &R::LineFixed<&L::area2, 3>, &W::LineNumber<&L::area2, kSewer, 5>},
    {8, " Area2", "Total  ", &R::ResultFixed<&Res::area2Total, 3>,
     &W::ResultNumber<&Res::area2Total>},
    {9, "", "Sub   ", &R::LineFixed<&L::pop2, 0>, &W::LineNumber<&L::pop2, kSewer, 7>, 0,
     Population2Heading},
    {10, "Pop.2", "Total  ", &R::ResultFixed<&Res::pop2Total, 0>,
     &W::ResultNumber<&Res::pop2Total>},
    {11, "Qsw", " (l/s)  ", &R::ResultFixed<&Res::qStorm, 2>, &W::ResultNumber<&Res::qStorm>},
    {12, "Vsw ", "(m/s)  ", &R::StormFlow, nullptr, 13},
    {13, "CT ", "(min) ", &R::StormFlow, nullptr, 12},
    {14, "Kmax.1", "Factor ", &R::Horizon1Peak, nullptr, 16},
    {15, "Qinf.1 ", "(l/s)  ", &R::ResultFixed<&Res::qInfil1, 3>, &W::ResultNumber<&Res::qInfil1>},
    {16, "Vmin.1", "(m/s)  ", &R::Horizon1Peak, nullptr, 14},
    {17, "Qmax.1", "(l/s)  ", &R::ResultFixed<&Res::qMax1, 2>, &W::ResultNumber<&Res::qMax1>},
    {18, "Vmax.1", "(m/s)  ", &R::ResultFixed<&Res::vMax1, 2>, &W::ResultNumber<&Res::vMax1>},
    {19, "H/D.1", "Max   ", &R::MaxDepthRatio1},
    {20, "Qavg.2", "(l/s)  ", &R::ResultFixed<&Res::qAvg2, 2>, &W::ResultNumber<&Res::qAvg2>},
    {21, "Vavg.2", "(m/s)  ", &R::ResultFixed<&Res::vAvg2, 2>, &W::ResultNumber<&Res::vAvg2>},
    {22, " H/D.2", "Avg   ", &R::AvgDepthRatio2},
    {23, "Kmax2", "Factor ", &R::Horizon2Peak, nullptr, 25},
    {24, "Qinf.2", "(l/s)  ", &R::ResultFixed<&Res::qInfil2, 3>, &W::ResultNumber<&Res::qInfil2>},
    {25, "Qinflow2", "(l/s)  ", &R::Horizon2Peak, nullptr, 23},
    {26, "Qadd(l/s)", "Total  ", &R::ResultFixed<&Res::qAddTotal, 2>,
     &W::ResultNumber<&Res::qAddTotal>},
    {27, "Qd", "(l/s)  ", &R::ResultFixed<&Res::qDesign, 2>, &W::ResultNumber<&Res::qDesign>},
    {28, "Vd", "(m/s)  ", &R::ResultFixed<&Res::vDesign, 2>, &W::ResultNumber<&Res::vDesign>},
    {29, "H/D.2", "Max   ", &R::DesignDepthRatio},
    {30, "Qd/Qfull", "    ", &R::DesignFlowRatio},
    {31, "Dia", "(mm)  ", &R::LineFixed<&L::diameter, 0>, &W::LineNumber<&L::diameter, kSewer, 9>},
    {32, "Slope", "(m/m)  ", &R::ShownSlope, &W::LineNumber<&L::slope, kSewer, 10>},
    {33, " n    ", "Manning ", &R::ManningColumn},
    {34, "Qfull ", "(l/s)  ", &R::FullFlow, nullptr, 35},
    {35, "Vfull ", "(m/s)  ", &R::FullFlow, nullptr, 34},
    {36, "SelfClean", "Slope  ", &R::SelfCleansingSlope},
    {37, "Gr.Elv.", "Up   ", &R::LineFixed<&L::groundUp, 2>, &W::GroundUp},
    {38, "Gr.Elv.", "down   ", &R::LineFixed<&L::groundDown, 2>, &W::GroundDown},
    {39, "Gr.Slope ", "(m/m)  ", &R::GroundSlope},
    {40, "Lenght  ", "(m)   ", &R::LineFixed<&L::length, 2>, &W::LineNumber<&L::length>},
    {41, "inv.Elv.", "Up   ", &R::LineFixed<&L::invertUp, 2>,
     &W::LineNumber<&L::invertUp, kSewer, 14>},
    {42, "inv.Elv.", "down   ", &R::LineFixed<&L::invertDown, 2>},
    {43, "Depth (m)", "Up   ", &R::DepthUp},
    {44, "Depth (m)", "down  ", &R::DepthDown},
    {45, "Drop ", "(m)  ", &R::DropToDownstream},
    {46, "Len. Dp   ", "Depth=Dp", &R::DepthBandLength},
    {47, "Len.Dp1", "Dp<Dep<Dp1", &R::DepthBandLength},
    {48, "Len. Dp2", "Dp1<Dep<Dp2", &R::DepthBandLength},
    {49, "Len.Dp3", "Dp2<Dep<Dp3", &R::DepthBandLength},
    {50, "Len.Dp4", "Dp3<Dep<Dp4", &R::DepthBandLength},
    {51, "Len.Dp5", "Dp4<Dep<Dp5", &R::DepthBandLength},
    {52, "Len.Dp6", "Dp5<Dep<Dp6", &R::DepthBandLength},
    {53, "Len.>Dp6", "Dp>Dp6", &R::DepthBandLength},
    {55, "Qmin.2", "(l/s)  ", &R::Horizon1MinimumFlow},
    {56, "Qmin2", "(l/s)  ", &R::Horizon2Flows, nullptr, 57},
    {54, "Qadd(l/S)", "", &R::LineFixed<&L::qAdd, 2>, &W::LineNumber<&L::qAdd, kSewer, 3>, 0,
     AddedFlowHeading},
    {57, "Qpeak2", "(l/s)  ", &R::Horizon2Flows, nullptr, 56},
    {58, "Mincover", "(m)   ", &R::LineFixed<&L::minCover, 2>,
     &W::LineNumber<&L::minCover, kSewer, 11>},
    {59, "Status ", "         ", &R::LineText<&L::status>, &W::LineText<&L::status, kSewer, 15>},
    {60, "   Dia   ", "(mm)  ", &R::DiameterFixed<&Dia::diameter, 0, true>,
     &W::DiameterNumber<&Dia::diameter>},
    {61, "  Mins   ", "(m/m) ", &R::DiameterFixed<&Dia::minSlope, 4, true>,
     &W::DiameterNumber<&Dia::minSlope>},
    {62, " Maxvel. ", "(m/s) ", &R::DiameterFixed<&Dia::maxVelocity, 1, true>,
     &W::DiameterNumber<&Dia::maxVelocity>},
    {63, " H/d max ", "        ", &R::DiameterFixed<&Dia::maxHD, 2, true>,
     &W::DiameterNumber<&Dia::maxHD>},
    {64, "   n      ", "Coef. ", &R::DiameterFixed<&Dia::manningN, 3, true>,
     &W::DiameterNumber<&Dia::manningN>},
    {65, "Pipeprice ", "(/m)  ", &R::DiameterFixed<&Dia::pipePrice, 0, true>,
     &W::DiameterNumber<&Dia::pipePrice>},
    {66, "Pipe Cons.", "(/m)  ", &R::DiameterFixed<&Dia::pipeConsCost, 0, true>,
     &W::DiameterNumber<&Dia::pipeConsCost>},
    {67, " Mh Cons. ", "(/m)  ", &R::DiameterFixed<&Dia::mhConsCost, 0, true>,
     &W::DiameterNumber<&Dia::mhConsCost>},
    {68, "  X1      ", "Cor.  ", &R::LineFixed<&L::x1, 3>, &W::LineNumber<&L::x1>},
    {69, "  Y1      ", "Cor.  ", &R::LineFixed<&L::y1, 3>, &W::LineNumber<&L::y1>},
    {70, "  X2      ", "Cor   ", &R::LineFixed<&L::x2, 3>, &W::LineNumber<&L::x2>},
    {71, "  Y2      ", "Cor   ", &R::LineFixed<&L::y2, 3>, &W::LineNumber<&L::y2>},
    {79, "Entity  ", "  Name   ", &R::StyleText<&Style::name>, &W::StyleText<&Style::name>},
    {80, "Visible ", "  [y/n]   ", &R::StyleText<&Style::visible>, &W::StyleVisible},
    {81, "Style/LTYPE", "   NAME   ", &R::StyleText<&Style::style>, &W::StyleText<&Style::style>},
    {82, "COLOR  ", "  #       ", &R::StyleNumber<&Style::colour>, &W::StyleNumber<&Style::colour>},
    {83, "Row-Locate", "  Line   ", &R::StyleText<&Style::rowLocate>,
     &W::StyleText<&Style::rowLocate>},
    {84, "Text H-Space", " Text(cm)", &R::StyleText<&Style::hSpace>, &W::StyleText<&Style::hSpace>},
    // Headed "Text V-Space", it holds the alignment.
    {85, "Text V-Space", " Text(cm)", &R::StyleFixed<&Style::alignment, 2>,
     &W::StyleNumber<&Style::alignment>},
    {86, "Divide-Line ", " Len     ", &R::StyleFixed<&Style::divideLength, 2>,
     &W::StyleNumber<&Style::divideLength>},
    {87, "Rotate ", " Degree  ", &R::StyleFixed<&Style::rotation, 0>,
     &W::StyleNumber<&Style::rotation>},
    {88, " Lateral ", "    #    ", &R::BranchText<&L::lateralName, kFirst>},
    {89, "  From   ", "   Mh.   ", &R::BranchText<&L::fromManhole, kFirst>, &W::BranchFrom},
    {90, "  TO     ", "   Mh.   ", &R::BranchText<&L::toManhole, kLast>, &W::BranchTo},
    {91, "  Length ", "  (m)    ", &R::BranchResultFixed<&Res::distToBranchEnd, 0, kFirst>,
     &W::BranchLength},
    {92, " GR.EL.  ", "  From   ", &R::BranchFixed<&L::groundUp, 2, kFirst>},
    {93, " INV.EL. ", "  From   ", &R::BranchFixed<&L::invertUp, 2, kFirst>},
    {94, " GR.EL.  ", "  To     ", &R::BranchFixed<&L::groundDown, 2, kLast>},
    {95, " INV.EL. ", "  To     ", &R::BranchFixed<&L::invertDown, 2, kLast>},
    {96, " AREA", "  Total  ", &R::BranchResultFixed<&Res::area2Total, 3, kLast>},
    {97, " Pop  end", "  Total  ", &R::BranchResultFixed<&Res::pop2Total, 2, kLast>},
    {98, " Qmax end ", " (l/s)  ", &R::BranchResultFixed<&Res::qDesign, 2, kLast>},
    {99, " Dia      ", "  (mm)  ", &R::BranchFixed<&L::diameter, 0, kLast>},
    {100, " TYPE    ", "    ", &R::LineText<&L::manholeType>, &W::LineText<&L::manholeType>},
    {101, "Base-Depth", "  (m)   ", &R::DiameterFixed<&Dia::baseDepth, 2, false>,
     &W::DiameterNumber<&Dia::baseDepth>},
    {102, "Cost-Factor", "  (/m)   ", &R::DiameterFixed<&Dia::costFactor, 2, false>,
     &W::DiameterNumber<&Dia::costFactor>},
    {103, "Pipe Cost", "  (Unit)   ", &R::PipeCost},
    {104, "Mh. Cost", "  (Unit)   ", &R::ManholeCost},
    {106, " Latral ", "    ", &R::LineText<&L::lateralName>,
     &W::LineText<&L::lateralName, kSewer, 8>},
    {105, "   DWG   ", "    #    ", &R::DrawingNumber},
    {107, "Connect", "    ", &R::EnteringLines},
    {108, "Drop", "Max   ", &R::LargestDrop},
    {109, "Mh-Type", "    ", &R::LineText<&L::manholeType>},
    {110, "Sheet", " Name   ", &R::LineText<&L::sheetName>},
    {111, "Package", " Name   ", &R::PackageNumber, &W::PackageNumber},
    {112, "Mh-from", " Name   ", &R::LineText<&L::asbuiltFrom>,
     &W::LineText<&L::asbuiltFrom, kAsbuilt, 1>},
    {113, "Mh-to", " Name   ", &R::LineText<&L::asbuiltTo>,
     &W::LineText<&L::asbuiltTo, kAsbuilt, 2>},
    {114, "Gr-1", " From   ", &R::LineNumber<&L::asbuiltGround1>,
     &W::AsbuiltNumber<&L::asbuiltGround1, 11>},
    {115, "Gr-2", " To   ", &R::LineNumber<&L::asbuiltGround2>,
     &W::AsbuiltNumber<&L::asbuiltGround2, 12>},
    {116, "Length", " m   ", &R::LineNumber<&L::asbuiltLength>,
     &W::AsbuiltNumber<&L::asbuiltLength, 7>},
    {117, "Inv-1", " Name   ", &R::LineNumber<&L::asbuiltInvert1>,
     &W::AsbuiltNumber<&L::asbuiltInvert1, 14>},
    {118, "Inv-2", " Name   ", &R::LineNumber<&L::asbuiltInvert2>,
     &W::AsbuiltNumber<&L::asbuiltInvert2, 13>},
    {119, "Dia", " mm   ", &R::LineNumber<&L::asbuiltDiameter>,
     &W::AsbuiltNumber<&L::asbuiltDiameter, 9>},
    {120, "Slope", " m/m  ", &R::LineNumber<&L::asbuiltSlope>,
     &W::AsbuiltNumber<&L::asbuiltSlope, 10>},
    {121, "Lateral", " Name   ", &R::LineText<&L::asbuiltLateral>,
     &W::LineText<&L::asbuiltLateral, kAsbuilt, 8>},
    {122, "Material", " Name   ", &R::LineText<&L::asbuiltMaterial>,
     &W::LineText<&L::asbuiltMaterial, kAsbuilt, 15>},
};

// The columns whose numbers the design reads: a text without a number is refused there rather
// than stored as 0.
constexpr int kDesignNumbers[] = {3, 5, 7, 9, 31, 32, 37, 38, 40, 41, 54, 58, 60, 61, 62, 63, 64};

// The position of each code's row in kRows; -1 for a number that names no column.
constexpr std::array<int, kItemCount> kRowOfCode = [] {
  // The table is built during compilation, so a lookup at run time is a single array access. It is
  // filled with -1 because 0 is a real position, that of column 1.
  std::array<int, kItemCount> rowOf{};
  rowOf.fill(-1);
  // Codes 1 to 53 land at positions 0 to 52, then 55 at 53, 56 at 54 and 54 at 55. If two rows had
  // the same code the later would replace the earlier here, which is why RowsAreSound counts the
  // uses of each code.
  for (std::size_t k = 0; k < std::size(kRows); ++k)
    rowOf[static_cast<std::size_t>(kRows[k].code)] = static_cast<int>(k);
  return rowOf;
}();

// Returns null both for a number outside the table and for a gap inside it, such as 72 to 78, so
// callers have one test for "no such column". The pointer refers to the constant table and stays
// valid.
const ColumnRow* FindRow(int code) {
  // The range has to be tested before the cast below, which would turn a negative code into a huge
  // index.
  if (code < 0 || code >= kItemCount) return nullptr;
  const int row = kRowOfCode[static_cast<std::size_t>(code)];
  return row < 0 ? nullptr : &kRows[row];
}

// One row for every column number and none for another number; partners named both ways.
constexpr bool RowsAreSound() {
  // Counts how many rows claim each code. Counting, rather than marking, lets the loop below tell
  // a duplicate from a single use.
  std::array<int, kItemCount> uses{};
  for (const ColumnRow& row : kRows) {
    if (row.code < 0 || row.code >= kItemCount) return false;
    ++uses[static_cast<std::size_t>(row.code)];
    // Most rows have no partner, and 0 must not be looked up as though it were a column.
    if (row.partner == 0) continue;
    // The partner must have a row of its own, and that row must point back here. With 14 naming
    // 16, the row of 16 has to name 14; otherwise reading one column would refresh both values
    // while reading the other was declared to refresh only itself.
    const int partner = kRowOfCode[static_cast<std::size_t>(row.partner)];
    if (partner < 0 || kRows[partner].partner != row.code) return false;
  }
  for (int code = 0; code < kItemCount; ++code) {
    // Compares the table with IsCatalogueColumn in both directions: a catalogue column with no row
    // counts 0 and one with two rows counts 2, and both fail, as does a row for a number that is
    // not a catalogue column.
    if (uses[static_cast<std::size_t>(code)] != (IsCatalogueColumn(code) ? 1 : 0)) return false;
  }
  // Catches a number in kDesignNumbers that names no column, whose check in SetColumnValue could
  // never take effect.
  for (const int code : kDesignNumbers) {
    if (!IsCatalogueColumn(code)) return false;
  }
  return true;
}

// Breaks the build when the table is inconsistent, so the functions below don't test for duplicate
// codes or one-sided partners at run time. A new column needs its row here and its number accepted
// by IsCatalogueColumn together.
static_assert(RowsAreSound());

}  // namespace

// Sized by kItemCount rather than by the number of rows, so that a column's code is its index. The
// slots of numbers without a column exist but get no headings or values from this code.
std::vector<ColumnItem> MakeColumnItems() { return std::vector<ColumnItem>(kItemCount); }

// Writes the headings in table order and stops at the first code that does not fit, leaving the
// earlier ones written. With 55 items, columns 1 to 53 are headed, 55 fails, and 54 is left
// untouched although it would fit. A false result therefore means partly filled items.
bool FillColumnHeadings(std::span<ColumnItem> items, const model::ProjectCriteria& criteria) {
  for (const ColumnRow& row : kRows) {
    if (static_cast<std::size_t>(row.code) >= items.size()) return false;
    ColumnItem& item = items[static_cast<std::size_t>(row.code)];
    item.heading1 = row.heading1;
    item.heading2 = row.heading2;
    // Runs after the row's own headings are stored, since it replaces just one of the two and
    // would itself be overwritten if it came first.
    if (row.chosenHeading != nullptr) row.chosenHeading(item, criteria);
  }
  return true;
}

// Tells whether a text for this column must hold a number before it may be stored. Not every
// column with a numeric setter is listed: 4 has one but is absent, so its text goes to the writer
// without this check.
bool IsDesignNumber(int code) {
  return std::find(std::begin(kDesignNumbers), std::end(kDesignNumbers), code) !=
         std::end(kDesignNumbers);
}

// Gives 0 both for a column without a partner and for an unknown code. ColumnPartner(14) is 16 and
// ColumnPartner(16) is 14, so a caller can learn which second value a read will change.
int ColumnPartner(int code) {
  const ColumnRow* row = FindRow(code);
  return row == nullptr ? 0 : row->partner;
}

// Writes the value text of one column, and of its partner if it has one, into items. An unknown
// code or a span too short for either column leaves items unchanged.
void GetColumnValue(engine::EngineContext& ctx, const model::SettingsTables& settings, int code,
                    std::int32_t index, std::span<ColumnItem> items) {
  const ColumnRow* row = FindRow(code);
  if (row == nullptr || row->get == nullptr || static_cast<std::size_t>(code) >= items.size())
    return;
  const int partner = row->partner;
  // Tested before anything is cleared, because the getter writes the partner's value too and must
  // find its slot inside the span.
  if (partner != 0 && static_cast<std::size_t>(partner) >= items.size()) return;
  // Cleared before the index is looked at, so a negative index leaves blank values instead of
  // those from an earlier read.
  items[static_cast<std::size_t>(code)].value = "";
  if (partner != 0) items[static_cast<std::size_t>(partner)].value = "";
  if (index < 0) return;
  // The reader is made for this one call and bound to the row at index; the getter puts its result
  // into items through it. The code is passed on for getters shared by several columns.
  ColumnReader reader(ctx, settings, items, index);
  (reader.*row->get)(code);
}

// Stores the text held in items for one column. The result is an empty edit when the column is
// unknown, read-only or outside items, an edit with only a refusal when a design number can't be
// read, and otherwise what the writer recorded.
ColumnEdit SetColumnValue(engine::EngineContext& ctx, model::SettingsTables& settings,
                          LineObjects lineObjects, int code, std::int32_t index,
                          std::span<const ColumnItem> items) {
  // FindRow checks the code against kItemCount only; items may be shorter, so its size is tested
  // separately before the value is taken from it.
  if (code < 0 || static_cast<std::size_t>(code) >= items.size()) return {};
  const ColumnRow* row = FindRow(code);
  if (row == nullptr || row->set == nullptr) return {};
  const support::FixedText<25>& value = items[static_cast<std::size_t>(code)].value;
  // The check comes before the writer is made, so a refused text reaches no setter and the model
  // keeps its old number.
  if (IsDesignNumber(code)) {
    const support::TypedNumber typed = support::ReadTypedNumber(value.Text());
    if (typed.fault != support::TypedNumber::Fault::None) {
      ColumnEdit refused;
      // The refusal carries the wording for the particular fault, which lets the caller say why
      // the text was not accepted.
      refused.refusal = support::TypedNumberFaultText(typed.fault);
      return refused;
    }
  }
  // One writer serves one edit. It gets the text and index here because setters take no arguments,
  // and the edit can be taken only after the setter has run.
  ColumnWriter writer(ctx, settings, lineObjects, index, value);
  (writer.*row->set)();
  return writer.TakeEdit();
}

}  // namespace duvra::catalogue
