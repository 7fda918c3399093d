/*
 * Turns a guide step into what the guide shows for it, and lists the buttons placed on the guide's
 * frames. GuidePageOf looks the step up in a constant table and copies the row into a page of its
 * own, so the caller may keep or change the result. Steps and frames are numbered separately, and
 * the table is the link between them. NextStep and PreviousStep only compute the neighbouring
 * step; the current step is kept by the caller, which passes it in and stores the answer.
 */
#include "panel/guide.h"

#include <array>

namespace duvra::panel {

namespace {

// The text of one step of the guide. Steps without a row show no frame and keep the label.
struct GuideStepText {
  int step;
  std::optional<int> frame;  // none: step 0, which hides the panel
  std::string_view label;
  std::string_view frameText;
  bool showPanel = false;
};

// The frame column cannot be computed from the step: step 4 shows frame 4, step 6 goes back to
// frame 3, and step 14 shows frame 12. When a frame number changes here, the frame numbers in
// GuideButtons have to change with it, or a step would show the buttons of another one.
constexpr GuideStepText kGuideSteps[] = {
    {0, std::nullopt, "\nDUVRA Tutorial Help Steps press <<.....>> to novigate steps", ""},
    {1, 0,
     "\nPlease Open exist or new DXF drawing in the drawing window then click Start\nOr open "
     ".xlsx workbook and Import Profile data",
     "Duvra work with DXF drawing Object or with .xlsx workbook data \r\n1)You can connect the "
     "drawing window with its DXF drawing \r\n\r\n2) You can Import data from .xlsx workbook "
     "please open Excel file and Import data If connection is ok you will seen ",
     true},
    {2, 1, "\nPlease Draw line in the DXF drawing and insert endBlock in endpoint of sewer system",
     "After connection to the drawing window ,DUVRA makes Layers and block , and other need "
     "objects in the DXF drawing Please first in the DXF drawing set sewer layer to curent and "
     "draw your sewer model lines Then insert End block at endpoint(s) of your sewer model",
     true},
    {3, 2,
     "Click to Match for seting  xdata table of model to sewer objects \nEach time for Msg Match "
     "Erorr click to Match",
     "Duvra after Edit make Xdata for each sewer line and change direction of sewer lines to "
     "endpoint. Duvra find upstream and downstream of sewer and fill Xdata table of match data"},
    {4, 4, "Click to SetLateral By Len",
     "After match data you can set to lataral by length. each stream line with larger length set "
     "to main with Red color and each stream line connect to main set Yellow color as sub main "
     "and set laterals with  with color green , cyan , blue , magenta ...."},
    {5, 5, "Click to SetLateral By color ",
     "For set Lateral you can change upstream line color for main(Red),submain(Yellow and Green) "
     "and lateral(Cyan , Blue,magenta,...) and then click to Setlaterals"},
    {6, 3, "Click to Mhname for manhole name",
     "For manhole name Duvra get first number from Endblock attribute and numbering first main "
     "lateral and then sublateral with option down o up or up to down. numbering forma"},
    {7, 6, "Click to Elv-set for set ground elevation of manholes from elevation codes",
     "For elevation set please set elevation code as text into elevation layer with height<1 and "
     "jastify left.Change search radius in Value Box (defult=20)program with interpolation "
     "between search elevation codes find manhole ground elevation and set as text in Gelv layer "
     "you can edit gelv code"},
    {8, 7, "Click to Gelv for set Gelv text to (Z) coordinate of sewer lines",
     "After set and edit Gelv text click to Gelv for set Gelv text to (Z)cordinate of srart or "
     "end of sewer line "},
    {9, 8, "Click to Region for set area and density of each sewer zone",
     "Region is area of sewer zone with planimetery of each sewer concern to tophography and "
     "house connection. You must draw each zone with lines in Area-desity Layer"},
    {10, 9, "Click to GetData for Getdata from DXF drawing sewer model", ""},
    {11, 10, "Click to Progect for set project data and criteria", ""},
    {12, 11, "Click to Diameter for set Diameter data need for design sewer model ",
     "You can define all economic pipe diameter can use in sewer system in the D I A M E T E R "
     "window  "},
    {14, 12, "Click to Solve for hydraulic and invert calculation of sewer model ",
     "After defined data click to Solve. DUVRA first check data and then solve sewer system"},
    {15, 13, "Click to View for Design sewer model ON PROFILE ",
     "Duvra preform Profile view of sewer model that you can design sewer system  << O N  P R O "
     "F I L E  D E S I G N >> "},
};

}  // namespace

GuidePage GuidePageOf(int step) {
  for (const GuideStepText& row : kGuideSteps) {
    // The first row with the step wins, so a second row for the same step would never be used.
    if (row.step != step) continue;
    GuidePage page;
    page.label = std::string(row.label);
    // Having a frame and hiding the panel exclude each other. Step 0 is the row without a frame,
    // so it takes the other branch and its frame text is not copied.
    if (row.frame) {
      page.frame = row.frame;
      page.frameText = std::string(row.frameText);
    } else {
      page.hidePanel = true;
    }
    page.showPanel = row.showPanel;
    return page;
  }
  // The label is left unset rather than empty, which is how the caller tells "keep the old label"
  // from "show a blank one". Numbers outside the guide, such as -1 or 22, end here too.
  return GuidePage{};  // 13, 16..21: no frame, the label stays
}

std::span<const GuideButton> GuideButtons() {
  using enum Control;
  // Static because the returned span only points at the array; a plain local would be gone when
  // the function returns. Frame 0 has two entries, so a button's position in the array is not its
  // frame number.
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
  // With a last step of 21, step 20 gives 21 and step 21 gives nothing.
  if (current < lastStep) return current + 1;
  return std::nullopt;
}

std::optional<int> PreviousStep(int current) {
  // Step 1 still leads back to step 0, the page that hides the panel.
  if (current > 0) return current - 1;
  return std::nullopt;
}

}  // namespace duvra::panel
