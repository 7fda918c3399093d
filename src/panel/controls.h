#pragma once
// The command panel's controls as data: identity, caption, place (in twips), enabled state at
// creation, the guided step each one belongs to, and the highlight frames of the steps. The Qt
// panel builds itself from these tables; the controller names controls by `Control`.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace duvra::panel {

// 1440 twips to the inch, 96 pixels to the inch at the standard scaling: 15 twips a pixel.
// Qt's device-independent pixels then follow the screen's own scaling.
inline constexpr int kTwipsPerPixel = 15;
int TwipsToPixels(int twips);

struct TwipRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// Every button and check box of the panel.
enum class Control {
  Start,
  Edit,
  Match,
  ByLen,
  SetLateral,
  Mhname,
  ElvSet,
  Gelv,
  Region,
  GetData,
  Project,
  Diameter,
  Sewer,
  Solve,
  View,
  Output,
  GetExcel,
  ImportSyncron,
  DrawPlan,
  SetExcel,
  Simulate,
  GetMh,
  SetArea,
  SetData,
  SetDataBlock,
  SetPackage,
  PackageScan,
  ColorReset,
  Direct,
  DsBlock,
  Latral,
  Qsolve,
  OutToFile,
  OutToFileBrowse,
  SetSheet,
  Main,
  C,
  ColorZone,
  AsbuiltDia,
  CInv,
  DepthVelocity,
  Command39,
  Command43,
  Asbuilt,
  TextWindow,
  ErrDisplay,
  SetLength,
  DataReset,
  UpdateDwg,
  Latname,
};
inline constexpr int kControlCount = static_cast<int>(Control::Latname) + 1;

enum class ControlKind { Button, CheckBox };

struct ControlSpec {
  Control id;
  std::string_view name;  // the control's object name
  std::string_view caption;
  TwipRect place;
  bool enabledAtCreation = false;
  int step = 0;  // guided step whose frame surrounds it (0: none)
  ControlKind kind = ControlKind::Button;
  std::string_view toolTip = {};
};

std::span<const ControlSpec> ControlSpecs();
const ControlSpec& Spec(Control control);

// Highlight frames: frame n surrounds the control of step n + 1.
inline constexpr int kFrameCount = 21;
inline constexpr int kViewFrame = 14;  // around "View", step 15
std::span<const TwipRect> HighlightFrames();

// Lists, boxes and labels.
enum class Field {
  UpToDown,        // "Up to Down" check box
  SewerLayer,      // Combo4
  DiaSelect,       // Combo1
  ValueBox,        // Text1
  ActiveDocument,  // Combo5
  LatnameOption,   // Combo8
  MhnameOption,    // Combo9
  PackageList,     // Combo2
  SystemList,      // Combo6
  LogBox,          // Text2
  InvertBase,      // Text3
  ProgressBar,
  StatusBar,
  HiddenList,  // Combo3
  SelectList,  // Combo7
};

struct FieldSpec {
  Field id;
  std::string_view name;
  TwipRect place;
  std::string_view label = {};  // caption of the label above it
  int labelLeft = 0;
  int labelTop = 0;
};
std::span<const FieldSpec> FieldSpecs();
const FieldSpec& Spec(Field field);

// The panel as designed.
inline constexpr int kPanelWidthTwips = 13200;
inline constexpr int kPanelHeightTwips = 5025;

// Fixed entries of the lists.
inline constexpr std::array<std::string_view, 4> kSystemEntries = {"Conventional", "Simplified",
                                                                   "SDGS", "Water"};
inline constexpr std::array<std::string_view, 5> kDiaSelectEntries = {"Low+", "Low", "Medume",
                                                                      "Large", "Large+"};
inline constexpr std::array<std::string_view, 8> kLatnameEntries = {
    "Att10101",  "Att01-01",   "prefix-01",   "L01",
    "Latno-101", "Latno-1010", "Latno-10101", "Unchange color"};
inline constexpr std::array<std::string_view, 7> kMhnameEntries = {
    "End Att100", "Lat Att-01", "End-prefix", "Lat-prefix",
    "Latno-101",  "Latno-1010", "Latno-10101"};
inline constexpr std::array<std::string_view, 2> kSelectEntries = {"Select all sewer",
                                                                   "Select all elevation code"};

// Resize rules of the panel, heights in twips.
int LogBoxHeightForPanel(int panelHeightTwips);
int ProgressBarTopForPanel(int panelHeightTwips);
inline constexpr int kProgressBarLeftAfterResize = 2600;

// Host heights the Text Window toggle asks for.
inline constexpr float kHeightLogHidden = 2200.0f;
inline constexpr float kHeightLogShown = 4500.0f;

}  // namespace duvra::panel
