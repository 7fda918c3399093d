/*
 * Supplies the fixed heading texts of the columns, the items array that holds them, and the table
 * of columns that are written in pairs. FillColumnHeadings walks the heading list and uses each
 * column number as the subscript into the caller's array. Three columns take part of their heading
 * from the project criteria instead of the list, so the headings have to be filled again when
 * those settings change. ColumnPartner is what GetColumnValue uses to check and blank both entries
 * of a pair before reading.
 */
#include "catalogue/column_item.h"

#include <string_view>

namespace duvra::catalogue {

namespace {

// The texts are views of string literals, which live as long as the program, so copying an entry
// is cheap and owns nothing. Leading and trailing blanks are part of each text.
struct Heading {
  int code;
  std::string_view heading1;
  std::string_view heading2;
};

// In the order the headings are written (55 and 56 before 54, 106 before 105). Columns 5, 9 and
// 54 have a heading chosen at the time of the call; their entries here are placeholders.
constexpr Heading kHeadings[] = {
    {1, "Manhole", " From   "},
    {2, "Manhole", " To    "},
    {3, " Area1", " Sub   "},
    {4, " Area1", "Total  "},
    {5, "", "Sub   "},
    {6, "Pop.1", "Total  "},
    {7, " Area2", " Sub   "},
    {8, " Area2", "Total  "},
    {9, "", "Sub   "},
    {10, "Pop.2", "Total  "},
    {11, "Qsw", " (l/s)  "},
    {12, "Vsw ", "(m/s)  "},
    {13, "CT ", "(min) "},
    {14, "Kmax.1", "Factor "},
    {15, "Qinf.1 ", "(l/s)  "},
    {16, "Vmin.1", "(m/s)  "},
    {17, "Qmax.1", "(l/s)  "},
    {18, "Vmax.1", "(m/s)  "},
    {19, "H/D.1", "Max   "},
    {20, "Qavg.2", "(l/s)  "},
    {21, "Vavg.2", "(m/s)  "},
    {22, " H/D.2", "Avg   "},
    {23, "Kmax2", "Factor "},
    {24, "Qinf.2", "(l/s)  "},
    {25, "Qinflow2", "(l/s)  "},
    {26, "Qadd(l/s)", "Total  "},
    {27, "Qd", "(l/s)  "},
    {28, "Vd", "(m/s)  "},
    {29, "H/D.2", "Max   "},
    {30, "Qd/Qfull", "    "},
    {31, "Dia", "(mm)  "},
    {32, "Slope", "(m/m)  "},
    {33, " n    ", "Manning "},
    {34, "Qfull ", "(l/s)  "},
    {35, "Vfull ", "(m/s)  "},
    {36, "SelfClean", "Slope  "},
    {37, "Gr.Elv.", "Up   "},
    {38, "Gr.Elv.", "down   "},
    {39, "Gr.Slope ", "(m/m)  "},
    {40, "Lenght  ", "(m)   "},
    {41, "inv.Elv.", "Up   "},
    {42, "inv.Elv.", "down   "},
    {43, "Depth (m)", "Up   "},
    {44, "Depth (m)", "down  "},
    {45, "Drop ", "(m)  "},
    {46, "Len. Dp   ", "Depth=Dp"},
    {47, "Len.Dp1", "Dp<Dep<Dp1"},
    {48, "Len. Dp2", "Dp1<Dep<Dp2"},
    {49, "Len.Dp3", "Dp2<Dep<Dp3"},
    {50, "Len.Dp4", "Dp3<Dep<Dp4"},
    {51, "Len.Dp5", "Dp4<Dep<Dp5"},
    {52, "Len.Dp6", "Dp5<Dep<Dp6"},
    {53, "Len.>Dp6", "Dp>Dp6"},
    {55, "Qmin.2", "(l/s)  "},
    {56, "Qmin2", "(l/s)  "},
    {54, "Qadd(l/S)", ""},
    {57, "Qpeak2", "(l/s)  "},
    {58, "Mincover", "(m)   "},
    {59, "Status ", "         "},
    {60, "   Dia   ", "(mm)  "},
    {61, "  Mins   ", "(m/m) "},
    {62, " Maxvel. ", "(m/s) "},
    {63, " H/d max ", "        "},
    {64, "   n      ", "Coef. "},
    {65, "Pipeprice ", "(/m)  "},
    {66, "Pipe Cons.", "(/m)  "},
    {67, " Mh Cons. ", "(/m)  "},
    {68, "  X1      ", "Cor.  "},
    {69, "  Y1      ", "Cor.  "},
    {70, "  X2      ", "Cor   "},
    {71, "  Y2      ", "Cor   "},
    {79, "Entity  ", "  Name   "},
    {80, "Visible ", "  [y/n]   "},
    {81, "Style/LTYPE", "   NAME   "},
    {82, "COLOR  ", "  #       "},
    {83, "Row-Locate", "  Line   "},
    {84, "Text H-Space", " Text(cm)"},
    {85, "Text V-Space", " Text(cm)"},
    {86, "Divide-Line ", " Len     "},
    {87, "Rotate ", " Degree  "},
    {88, " Lateral ", "    #    "},
    {89, "  From   ", "   Mh.   "},
    {90, "  TO     ", "   Mh.   "},
    {91, "  Length ", "  (m)    "},
    {92, " GR.EL.  ", "  From   "},
    {93, " INV.EL. ", "  From   "},
    {94, " GR.EL.  ", "  To     "},
    {95, " INV.EL. ", "  To     "},
    {96, " AREA", "  Total  "},
    {97, " Pop  end", "  Total  "},
    {98, " Qmax end ", " (l/s)  "},
    {99, " Dia      ", "  (mm)  "},
    {100, " TYPE    ", "    "},
    {101, "Base-Depth", "  (m)   "},
    {102, "Cost-Factor", "  (/m)   "},
    {103, "Pipe Cost", "  (Unit)   "},
    {104, "Mh. Cost", "  (Unit)   "},
    {106, " Latral ", "    "},
    {105, "   DWG   ", "    #    "},
    {107, "Connect", "    "},
    {108, "Drop", "Max   "},
    {109, "Mh-Type", "    "},
    {110, "Sheet", " Name   "},
    {111, "Package", " Name   "},
    {112, "Mh-from", " Name   "},
    {113, "Mh-to", " Name   "},
    {114, "Gr-1", " From   "},
    {115, "Gr-2", " To   "},
    {116, "Length", " m   "},
    {117, "Inv-1", " Name   "},
    {118, "Inv-2", " Name   "},
    {119, "Dia", " mm   "},
    {120, "Slope", " m/m  "},
    {121, "Lateral", " Name   "},
    {122, "Material", " Name   "},
};

}  // namespace

// Entry k belongs to column k, so the array is sized by the highest subscript plus one, not by the
// number of columns. It leaves room beyond column 122.
std::vector<ColumnItem> MakeColumnItems() { return std::vector<ColumnItem>(kItemCount); }

bool FillColumnHeadings(std::span<ColumnItem> items, const model::ProjectCriteria& criteria) {
  for (const Heading& heading : kHeadings) {
    // The first heading that does not fit ends the filling with false; headings written before it
    // stay in the array. An array of 123 entries is the smallest that returns true.
    if (static_cast<std::size_t>(heading.code) >= items.size()) return false;
    ColumnItem& item = items[static_cast<std::size_t>(heading.code)];
    switch (heading.code) {
      // A population type of 1 means that the input is a density; any other value gives the
      // population heading. Column 9 follows the second horizon's setting in the same way.
      case 5: item.heading1 = criteria.population1Type == 1 ? "Den sity1" : "Pop.1 "; break;
      case 9: item.heading1 = criteria.population2Type == 1 ? "Density2 " : "Pop.2"; break;
      default: item.heading1 = heading.heading1;
    }
    // Column 54 keeps its first heading from the list and takes its second one from the project: a
    // total when qAddIsTotal is 1, otherwise a sub-catchment figure.
    item.heading2 = heading.code == 54 ? (criteria.qAddIsTotal == 1 ? " Total  " : "  Sub   ")
                                       : heading.heading2;
  }
  return true;
}

// The mapping must work in both directions, since either column of a pair can be requested. It
// must also match the pairs that the readers write: a missing partner would be written without its
// size check and blanking. Zero can mean "none" because no column has that number.
int ColumnPartner(int code) {
  switch (code) {
    case 12: return 13;
    case 13: return 12;
    case 14: return 16;
    case 16: return 14;
    case 23: return 25;
    case 25: return 23;
    case 34: return 35;
    case 35: return 34;
    case 56: return 57;
    case 57: return 56;
    default: return 0;
  }
}

}  // namespace duvra::catalogue
