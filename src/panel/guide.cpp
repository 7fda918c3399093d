#include "panel/guide.h"

#include <array>

namespace duvra::panel {

namespace {

const std::string LF = "\n";
const std::string CRLF = "\r\n";

GuidePage Frame(int frame, std::optional<std::string> label, std::string text) {
  return GuidePage{frame, std::move(label), std::move(text)};
}

}  // namespace

GuidePage GuidePageOf(int step) {
  switch (step) {
    case 0: {
      GuidePage page;
      page.label = LF + "DUVRA Tutorial Help Steps press <<.....>> to novigate steps";
      page.hidePanel = true;
      return page;
    }
    case 1: {
      auto page = Frame(
          0,
          LF + "Please Open exist or new DXF drawing in the drawing window then click Start" + LF +
              "Or open .xlsx workbook and Import Profile data",
          "Duvra work with DXF drawing Object or with .xlsx workbook data " + CRLF +
              "1)You can connect the drawing window with its DXF drawing " + CRLF + CRLF +
              "2) You can Import data from .xlsx workbook please open Excel file and Import data " +
              "If connection is ok you will seen ");
      page.showPanel = true;
      return page;
    }
    case 2: {
      auto page = Frame(
          1,
          LF +
              "Please Draw line in the DXF drawing and insert endBlock in endpoint of sewer system",
          "After connection to the drawing window ,DUVRA makes Layers and block , and other need "
          "objects "
          "in the DXF drawing "
          "Please first in the DXF drawing set sewer layer to curent and draw your sewer model "
          "lines "
          "Then insert End block at endpoint(s) of your sewer model");
      page.showPanel = true;
      return page;
    }
    case 3:
      return Frame(
          2,
          "Click to Match for seting  xdata table of model to sewer objects " + LF +
              "Each time for Msg Match Erorr click to Match",
          "Duvra after Edit make Xdata for each sewer line and change direction of sewer lines to "
          "endpoint. Duvra find upstream and downstream of sewer and fill Xdata table of match "
          "data");
    case 4:
      return Frame(4, "Click to SetLateral By Len",
                   "After match data you can set to lataral by length. each stream line with "
                   "larger length set "
                   "to main with Red color and each stream line connect to main set Yellow color "
                   "as sub main and "
                   "set laterals with  with color green , cyan , blue , magenta ....");
    case 5:
      return Frame(5, "Click to SetLateral By color ",
                   "For set Lateral you can change upstream line color for "
                   "main(Red),submain(Yellow and Green) "
                   "and lateral(Cyan , Blue,magenta,...) and then click to Setlaterals");
    case 6:
      return Frame(
          3, "Click to Mhname for manhole name",
          "For manhole name Duvra get first number from Endblock attribute and numbering first "
          "main "
          "lateral and then sublateral with option down o up or up to down. numbering forma");
    case 7:
      return Frame(6, "Click to Elv-set for set ground elevation of manholes from elevation codes",
                   "For elevation set please set elevation code as text into elevation layer with "
                   "height<1 and "
                   "jastify left.Change search radius in Value Box (defult=20)"
                   "program with interpolation between search elevation codes find manhole ground "
                   "elevation and "
                   "set as text in Gelv layer you can edit gelv code");
    case 8:
      return Frame(7, "Click to Gelv for set Gelv text to (Z) coordinate of sewer lines",
                   "After set and edit Gelv text click to Gelv for set Gelv text to (Z)cordinate "
                   "of srart or end "
                   "of sewer line ");
    case 9:
      return Frame(8, "Click to Region for set area and density of each sewer zone",
                   "Region is area of sewer zone with planimetery of each sewer concern to "
                   "tophography and house "
                   "connection. You must draw each zone with lines in Area-desity Layer");
    case 10: return Frame(9, "Click to GetData for Getdata from DXF drawing sewer model", "");
    case 11: return Frame(10, "Click to Progect for set project data and criteria", "");
    case 12:
      return Frame(11, "Click to Diameter for set Diameter data need for design sewer model ",
                   "You can define all economic pipe diameter can use in sewer system in the D I A "
                   "M E T E R "
                   "window  ");
    case 14:
      return Frame(
          12, "Click to Solve for hydraulic and invert calculation of sewer model ",
          "After defined data click to Solve. DUVRA first check data and then solve sewer system");
    case 15:
      return Frame(13, "Click to View for Design sewer model ON PROFILE ",
                   "Duvra preform Profile view of sewer model that you can design sewer system  << "
                   "O N  P R O F "
                   "I L E  D E S I G N >> ");
    default: return GuidePage{};  // 13, 16..21: no frame, the label stays
  }
}

std::span<const GuideButton> GuideButtons() {
  using enum Control;
  static const std::array<GuideButton, 15> buttons = {{
      {0, "Start", Start},
      {0, "Import", ImportSyncron},
      {1, "Edit", Edit},
      {2, "Match", std::nullopt},
      {3, "Mhname", Mhname},
      {4, "By Len", ByLen},
      {5, "Setlateral", SetLateral},
      {6, "Elv-Set", ElvSet},
      {7, "Gelv", Gelv},
      {8, "Region", Region},
      {9, "Get Data", GetData},
      {10, "Project", Project},
      {11, "Diameter", Diameter},
      {12, "Solve", Solve},
      {13, "View", View},
  }};
  return buttons;
}

std::optional<int> NextStep(int current, int lastStep) {
  if (current < lastStep) return current + 1;
  return std::nullopt;
}

std::optional<int> PreviousStep(int current) {
  if (current > 0) return current - 1;
  return std::nullopt;
}

}  // namespace duvra::panel
