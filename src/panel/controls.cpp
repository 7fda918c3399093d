/*
 * Lays out the command panel as constant tables in twips and hands them out as read-only spans or
 * as single rows. Code that sets up the whole panel walks the spans, while code that already knows
 * a control or field asks one of the two Spec overloads for its row. Those overloads differ:
 * buttons and check boxes are found by position, so their rows must keep the order of the enum,
 * and fields are found by searching. The small functions around the tables convert twips to pixels
 * and work out sizes and positions for a resized panel. Nothing here changes at run time.
 */
#include "panel/controls.h"

#include <cmath>
#include <stdexcept>

namespace duvra::panel {

int TwipsToPixels(int twips) {
  // The cast comes before the division because two ints would truncate: 252 twips is 16.8 pixels
  // and gives 17, not 16, while 860 twips is 57.33 and gives 57.
  return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

namespace {

using enum Control;
constexpr ControlKind kCheck = ControlKind::CheckBox;

// Row i must describe the Control whose value is i, since Spec indexes this array directly. A new
// enumerator needs its row at the same place. Too few rows would still compile, because the array
// is filled up with default rows whose id is Start; Spec then throws for the controls at the end.
constexpr std::array<ControlSpec, kControlCount> kControls = {{
    // Guided steps.
    {Start, "Command10", "Start", {120, 120, 860, 615}, true, 1},
    {Edit, "Command1", "Edit", {1200, 120, 860, 615}, false, 2},
    {Match, "Command2", "Match", {2160, 120, 615, 660}, false, 3},
    {ByLen, "Command44", "By Len", {2880, 480, 840, 255}, false, 4},
    {SetLateral, "Command3", "Set-lateral", {2880, 50, 850, 350}, false, 5},
    {Mhname, "Command6", "Mhname", {3840, 80, 852, 300}, false, 6},
    {ElvSet, "Command5", "Elv-set", {4720, 120, 750, 660}, false, 7},
    {Gelv, "Command4", "Gelv", {5520, 120, 495, 660}, false, 8},
    {Region, "Command8", "Region", {6240, 50, 735, 350}, false, 9},
    {GetData, "Command16", "Get Data", {150, 960, 855, 615}, false, 10},
    {Project, "Command11", "Project", {1200, 960, 855, 615}, false, 11},
    {Diameter, "Command15", "Diameter", {2160, 960, 855, 615}, false, 12},
    {Sewer, "Command14", "SEWER", {3120, 960, 855, 615}, false, 13},
    {Solve, "Command12", "Solve", {4080, 960, 855, 615}, false, 14},
    {View, "Command13", "View", {5040, 960, 855, 615}, false, 15},
    {Output, "Command17", "Output", {6000, 960, 855, 615}, false, 16},
    {GetExcel, "Command50", "Get Excel", {120, 1680, 840, 735}, true, 17},
    {ImportSyncron, "Command46", "Import  Syncron", {1080, 1700, 975, 735}, true, 18},
    {DrawPlan, "Command47", "Draw Plan", {2160, 1680, 855, 735}, false, 19},
    {SetExcel, "Command49", "Set Excel", {3120, 1680, 855, 735}, false, 20},
    {Simulate, "Check3", "Simulate", {4080, 1920, 975, 255}, true, 21, kCheck},
    // Other buttons.
    {GetMh, "Command33", "Get  Mh", {3840, 480, 852, 255}, false, 3},
    {SetArea, "Command37", "Set Area", {6240, 400, 735, 255}, false},
    {SetData, "Command18", "Set Data", {7200, 720, 1215, 300}, false},
    {SetDataBlock, "Command48", "SetDataBlock", {7200, 1080, 1212, 300}, false},
    {SetPackage, "Command27", "Set Package", {7080, 1440, 1335, 255}, false},
    {PackageScan, "Command28", ">>", {7080, 1700, 375, 310}, false},
    {ColorReset, "Command19", "Color Reset", {8520, 2040, 1200, 255}, false},
    {Direct, "Command20", "Direct", {8520, 2280, 1212, 255}, false},
    {DsBlock, "Command21", "DS Block", {8520, 2520, 1212, 255}, false},
    {Latral, "Command24", "Latral", {9750, 2040, 1212, 255}, false},
    {Qsolve, "Command22", "Qsolve", {9750, 2280, 1212, 255}, false},
    {OutToFile, "Command25", "Out To file", {9750, 2544, 996, 255}, false},
    {OutToFileBrowse, "Command26", "..", {10716, 2544, 255, 255}, true},
    {SetSheet, "Command35", "Set Sheet", {8640, 2880, 1000, 255}, false},
    {Main, "Command41", "Main", {8640, 3480, 615, 255}, false},
    {C, "Command36", "C", {9240, 3480, 375, 255}, false},
    {ColorZone, "Command45", "Color Zone", {9720, 3480, 1212, 255}, false},
    {AsbuiltDia, "Command42", "Asbuilt- dia", {9720, 3156, 1212, 255}, true},
    {CInv, "Command40", " C INV", {8640, 3840, 615, 255}, false},
    {DepthVelocity, "Command38", " Depth-Velocity", {8640, 4080, 1215, 255}, true},
    {Command39, "Command39", "Command39", {10200, 3840, 255, 195}, true},
    {Command43, "Command43", "Command43", {10440, 3840, 255, 195}, true},
    {Asbuilt, "Command9", "Asbuilt", {11160, 840, 975, 255}, true},
    {TextWindow,
     "Command29",
     "Text Window",
     {11040, 1200, 1215, 315},
     true,
     0,
     ControlKind::Button,
     "Text Window"},
    {ErrDisplay,
     "Command31",
     "Err-Display",
     {11040, 1545, 1215, 255},
     false,
     0,
     ControlKind::Button,
     "Error Display(Line/Circle)"},
    {SetLength, "Command30", "Set Length", {11040, 1815, 1215, 255}, false},
    {DataReset, "Command32", "Data Reset", {11040, 2085, 1215, 255}, false},
    {UpdateDwg, "Command34", "Update DWG", {11040, 2370, 1215, 255}, false},
    {Latname, "Command23", "Latname", {12840, 2280, 855, 615}, false},
}};

// Rows follow the guided steps, so the frame of step s is at s - 1. By Len is step 4 and lies
// inside frame 3, which runs from 2760 to 3795 across while the button runs from 2880 to 3720.
constexpr std::array<TwipRect, kFrameCount> kFrames = {{
    {100, 0, 1060, 825},     {1080, 0, 1060, 825},    {2040, 0, 795, 825},
    {2760, 480, 1035, 345},  {2800, 0, 1000, 435},    {3795, 0, 900, 400},
    {4680, 0, 850, 820},     {5445, 0, 660, 800},     {6120, 0, 915, 465},
    {105, 840, 1065, 825},   {1080, 840, 1035, 825},  {2040, 840, 1035, 825},
    {3000, 840, 1035, 825},  {3960, 840, 1035, 825},  {4920, 840, 1035, 825},
    {5880, 840, 1035, 825},  {120, 1680, 1035, 825},  {1080, 1680, 1035, 825},
    {2040, 1680, 1035, 825}, {3000, 1680, 1035, 825}, {3960, 1680, 1155, 825},
}};

using enum Field;
// The order of these rows is free, because Spec compares ids. The count is written by hand and has
// to grow with a new row. A row that ends after its rectangle takes the defaults, which means no
// label.
constexpr std::array<FieldSpec, 15> kFields = {{
    {UpToDown, "Check1", {7200, 340, 1320, 252}, "Lateral Mh Name", 7200, 10},
    {SewerLayer, "Combo4", {8520, 240, 1100, 288}, "Sewer Layer:", 8520, 0},
    {DiaSelect, "Combo1", {9720, 240, 1332, 288}, "Dia Select :", 9720, 12},
    {ValueBox, "Text1", {8520, 840, 1092, 315}, "Value :", 8520, 600},
    {ActiveDocument, "Combo5", {9720, 840, 1284, 288}, "Active Document :", 9720, 600},
    {LatnameOption, "Combo8", {8520, 1680, 1212, 288}, "Latname Option", 8520, 1440},
    {MhnameOption, "Combo9", {9720, 1680, 1250, 288}, "Mhname Option", 9720, 1440},
    {PackageList, "Combo2", {7440, 1700, 972, 288}},
    {SystemList, "Combo6", {7080, 2520, 1455, 288}, "System :", 7080, 2280},
    {LogBox, "Text2", {240, 2520, 6735, 1125}},
    {InvertBase, "Text3", {9360, 3840, 495, 285}},
    {ProgressBar, "ProgressBar1", {2400, 4680, 3375, 300}},
    {StatusBar, "StatusBar1", {0, 4656, 13200, 372}},
    {HiddenList, "Combo3", {2160, 2520, 1215, 315}},
    {SelectList, "Combo7", {9720, 2880, 1212, 288}},
}};

}  // namespace

std::span<const ControlSpec> ControlSpecs() { return kControls; }

const ControlSpec& Spec(Control control) {
  // There is no range check, so the argument must be one of the named enumerators.
  const auto& spec = kControls[static_cast<std::size_t>(control)];
  // Catches a row that was moved or left out at the first lookup it affects, instead of returning
  // the caption and place of another control.
  if (spec.id != control) throw std::logic_error("control table out of order");
  return spec;
}

std::span<const TwipRect> HighlightFrames() { return kFrames; }

std::span<const FieldSpec> FieldSpecs() { return kFields; }

const FieldSpec& Spec(Field field) {
  for (const auto& spec : kFields) {
    if (spec.id == field) return spec;
  }
  // Reached when an enumerator of Field has no row in the table.
  throw std::logic_error("unknown field");
}

int LogBoxHeightForPanel(int panelHeightTwips) {
  // The comparison is strict, so 3000 still gets the fixed 1000. The designed height of 5025 gives
  // 2325.
  return panelHeightTwips > 3000 ? panelHeightTwips - 2700 : 1000;
}

int ProgressBarTopForPanel(int panelHeightTwips) { return panelHeightTwips - 400; }

}  // namespace duvra::panel
