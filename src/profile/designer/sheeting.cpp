/*
 * Applies the sheet frame's choices to the designer and keeps them in the settings. Most changes
 * follow one path: the value goes into a style row in memory, SaveRecord writes that row to the
 * settings file, and the designer is initialised again or redrawn. The order matters for the sheet
 * length and "Mono sheet", because Reinitialise starts from the stored values and Load then reads
 * the frame's fields back.
 */
#include "profile/designer/sheeting.h"

#include <algorithm>
#include <optional>

#include "acad/records.h"
#include "cad/entity.h"
#include "engine/branch_orders.h"
#include "engine/branch_table.h"
#include "engine/sheet_layout.h"
#include "support/fixed_text.h"
#include "profile/render/key_plan.h"
#include "support/numbers.h"

namespace duvra::profile::designer {
namespace {

// Both rows use general style fields for their own values. In the sheeting row, colour is the
// length option, rotation the custom length and divideLength the mono flag. In the key plan row,
// colour is the scale index, hSpace and rowLocate the insertion point, textHeight the plan height
// and visible the "Plan Draw" flag.
constexpr int kSheetingRow = 26;
constexpr int kKeyPlanRow = 27;
constexpr char kEnterKey = '\r';

}  // namespace

const std::vector<std::string>& SheetOrderCaptions() {
  static const std::vector<std::string> captions = {"LatName", "Depth", "Dia",
                                                    "Length",  "Color", "Package"};
  return captions;
}

const std::vector<std::string>& SheetLengthCaptions() {
  static const std::vector<std::string> captions = {"700m", " 1400m", "300m", ""};
  return captions;
}

const std::vector<std::string>& KeyPlanScaleCaptions() {
  static const std::vector<std::string> captions = {"10", "20", "50", "100", "200", "400"};
  return captions;
}

SheetSettings::SheetSettings(Designer& designer, session::Session& session,
                             command::Feedback& feedback, model::ProgramFolders folders)
    : designer_(designer), session_(session), feedback_(feedback), folders_(std::move(folders)) {}

void SheetSettings::Load() {
  const model::StyleRow& sheeting = session_.settings.styleRows[kSheetingRow];
  lengthOption = std::clamp<int>(designer_.state.sheetLengthOption, 0, 3);
  monoSheet = sheeting.divideLength == 1.0f;
  if (sheeting.rotation > 0) customLength = support::NumberText(sheeting.rotation);
  // A scale that is not in the table selects index 3, captioned "100". Only the list's index
  // changes; the designer keeps its scale.
  const auto at = std::find(render::kKeyPlanScales.begin(), render::kKeyPlanScales.end(),
                            designer_.state.keyPlanScale);
  scaleIndex = at == render::kKeyPlanScales.end()
                   ? 3
                   : static_cast<int>(at - render::kKeyPlanScales.begin());
}

// The row in memory must be set before this call, as its copy is what gets written. Only this row
// is replaced in the settings image, and a message that comes back is shown to the user while the
// value in memory stays.
void SheetSettings::SaveRecord(int row) {
  const model::StyleRow value = session_.settings.styleRows[static_cast<size_t>(row)];
  const std::string message = model::SaveSettingsSlots(
      session_.panel.settingsPath, folders_,
      [&](model::SettingsImage& image) { image.WriteStyleRow(row, value); });
  if (!message.empty()) feedback_.ShowMessage(message);
}

void SheetSettings::SaveKeyPlanRecord() {
  model::StyleRow& row = session_.settings.styleRows[kKeyPlanRow];
  row.colour = static_cast<float>(scaleIndex);
  row.hSpace = designer_.state.keyPlanInsertX;
  row.rowLocate = designer_.state.keyPlanInsertY;
  SaveRecord(kKeyPlanRow);
}

void SheetSettings::RunOrder(SheetOrder choice) {
  engine::EngineContext ctx = session_.Engine(feedback_);
  switch (choice) {
    case SheetOrder::LatName: engine::OrderBranchesByLateral(ctx); break;
    case SheetOrder::Depth: engine::OrderBranchesByDepth(ctx); break;
    case SheetOrder::Dia: engine::OrderBranchesByDiameter(ctx); break;
    case SheetOrder::Length: engine::OrderBranchesByLength(ctx); break;
    case SheetOrder::Color:
    case SheetOrder::Package: {
      const acad::DrawingSession& drawing = session_.drawing;
      // "Color" and "Package" share one ordering, which ranks each line by its drawing object.
      engine::OrderBranchesByColour(ctx, [&drawing](std::int32_t line) {
        return acad::LateralRank(drawing.LineObject(line));
      });
      break;
    }
  }
}

void SheetSettings::ChooseOrder(SheetOrder choice) {
  order = choice;
  if (choice == SheetOrder::Package) {
    const cad::Line* first = session_.drawing.LineObject(1);
    bool hasPackage = false;
    if (first != nullptr) {
      try {
        hasPackage = first->GetXData(acad::names::kPackage).Size() > 0;
      } catch (...) {
        hasPackage = false;
      }
    }
    // With packages present, the sheets are redrawn with the branch order as it stands.
    if (hasPackage) {
      designer_.Redraw();
      return;
    }
    feedback_.ShowMessage("Package Error");
    // The list falls back to "Color", whose choice orders and redraws; then the order once more.
    ChooseOrder(SheetOrder::Color);
    // The nested call cannot recurse further, since "Color" never enters the package branch; it
    // also leaves `order` at Color, so the list shows the order really used.
    RunOrder(SheetOrder::Color);
    return;
  }
  RunOrder(choice);
  designer_.Redraw();
}

void SheetSettings::SheetByLateral() {
  RunOrder(SheetOrder::LatName);
  designer_.Redraw();
}

void SheetSettings::ToggleFrame() {
  // Hiding the frame stores the key plan values, including insertion texts typed but not yet
  // applied. The frame does not open while the table format is shown.
  if (frameShown) {
    frameShown = false;
    SaveKeyPlanRecord();
  } else if (!tableFormatShown) {
    frameShown = true;
  }
}

void SheetSettings::CloseFrame() {
  SaveKeyPlanRecord();
  frameShown = false;
}

void SheetSettings::Reinitialise() {
  // The initialisation applies the stored sheet length, orders by lateral and lays the sheets
  // out.
  designer_.Reinitialise();
  // The list must be set to match, since the initialisation has ordered the branches by lateral
  // whatever was chosen before. Load comes after it to pick up the designer's new state.
  order = SheetOrder::LatName;
  Load();
  if (reopened) reopened();
}

void SheetSettings::ChooseLength(int option) {
  if (option < 0 || option > 3) return;
  model::StyleRow& row = session_.settings.styleRows[kSheetingRow];
  if (option == 3) {
    const support::LeadingNumber v = support::ReadLeadingNumber(customLength);
    // The custom length keeps to 300..8000 m however it is chosen.
    const double length =
        v.hasDigits ? std::clamp(v.value, double{kCustomLengthMin}, double{kCustomLengthMax})
                    : static_cast<double>(row.rotation > 0 ? row.rotation : 2000.0f);
    customLength = support::NumberText(length);
    row.rotation = static_cast<float>(length);
  }
  row.colour = static_cast<float>(option);
  // The row has to be saved before Reinitialise, which would otherwise work from the former
  // length.
  SaveRecord(kSheetingRow);
  lengthOption = option;
  Reinitialise();
  designer_.state.zoom2Scale = 100;
  designer_.Redraw();
}

void SheetSettings::ClickCustomLength() { ChooseLength(3); }

void SheetSettings::CustomLengthKey(char key) {
  if (key != kEnterKey) return;
  // Unlike a click, Enter without a number changes nothing, and with one it also puts the length
  // into the fourth option's caption.
  const support::LeadingNumber v = support::ReadLeadingNumber(customLength);
  if (!v.hasDigits) return;  // no number: nothing is stored
  model::StyleRow& row = session_.settings.styleRows[kSheetingRow];
  row.colour = 3;
  if (v.value > kCustomLengthMax) {
    customLength = support::NumberText(kCustomLengthMax);
  } else if (v.value < kCustomLengthMin) {
    customLength = support::NumberText(kCustomLengthMin);
  }
  // The length is read back from the corrected text, so the row, the box and the caption agree.
  row.rotation = static_cast<float>(support::Val(customLength));
  SaveRecord(kSheetingRow);
  option3Caption = customLength;
  lengthOption = 3;
  Reinitialise();
}

void SheetSettings::SetMonoSheet(bool on) {
  monoSheet = on;
  session_.settings.styleRows[kSheetingRow].divideLength = on ? 1.0f : 0.0f;
  SaveRecord(kSheetingRow);
  Reinitialise();
  designer_.Redraw();
}

void SheetSettings::ChooseScale(int index) {
  if (index < 0 || index >= static_cast<int>(render::kKeyPlanScales.size())) return;
  scaleIndex = index;
  designer_.state.keyPlanScale = render::kKeyPlanScales[static_cast<size_t>(index)];
  // The key plan stays at its insertion point: only its size follows the scale.
  SetKeyPlanX();
  // Both positions were worked out with the old scale, so each is computed again before the sheets
  // are rebuilt.
  SetKeyPlanY();
  session_.settings.styleRows[kKeyPlanRow].colour = static_cast<float>(index);
  SaveRecord(kKeyPlanRow);
  // With the frame hidden, the scale is stored but the sheets are not rebuilt.
  if (frameShown) {
    designer_.RebuildSheeting();
    designer_.Redraw();
  }
}

void SheetSettings::SetKeyPlanX() {
  DesignerState& s = designer_.state;
  if (s.keyPlanScale == 0) s.keyPlanScale = 100;
  // The plan's lower bound is brought to the key plan's scale and the insertion point taken off.
  // With planMinX 5000, scale 100 and X 10 this gives 50 - 10 = 40; at scale 200 it gives 15. A
  // scale of 0 is replaced by 100 first because it divides.
  s.keyPlanX = s.planMinX / s.keyPlanScale - support::Val(s.keyPlanInsertX);
}

void SheetSettings::SetKeyPlanY() {
  DesignerState& s = designer_.state;
  if (s.keyPlanScale == 0) s.keyPlanScale = 100;
  s.keyPlanY = s.planMinY / s.keyPlanScale - support::Val(s.keyPlanInsertY);
}

void SheetSettings::ClickInsertX() {
  SetKeyPlanX();
  session_.settings.styleRows[kKeyPlanRow].hSpace = designer_.state.keyPlanInsertX;
  SaveRecord(kKeyPlanRow);
  designer_.Redraw();
}

void SheetSettings::InsertXKey(char key) {
  if (key != kEnterKey) return;
  // Enter moves the key plan without saving; the typed X reaches the settings with a click in the
  // box or when the frame closes.
  SetKeyPlanX();
  designer_.Redraw();
}

void SheetSettings::ClickInsertY() {
  SetKeyPlanY();
  session_.settings.styleRows[kKeyPlanRow].rowLocate = designer_.state.keyPlanInsertY;
  SaveRecord(kKeyPlanRow);
  designer_.Redraw();
}

void SheetSettings::InsertYKey(char key) {
  if (key == kEnterKey) ClickInsertY();
}

bool SheetSettings::SetPlanHeight() {
  const support::LeadingNumber v = support::ReadLeadingNumber(designer_.state.planHeightText);
  if (!v.hasDigits || !(v.value > 0)) return false;  // refused: the height stays
  // The designer gets the whole part, held to the 16-bit range, while the settings keep the text
  // as typed: "12.7" draws with 12 and is stored as "12.7".
  designer_.state.keyPlanHeight = support::ClampToInt16(support::Int(v.value));
  session_.settings.styleRows[kKeyPlanRow].textHeight = designer_.state.planHeightText;
  SaveRecord(kKeyPlanRow);
  return true;
}

void SheetSettings::ClickPlanHeight() { SetPlanHeight(); }

void SheetSettings::PlanHeightKey(char key) {
  if (key == kEnterKey) SetPlanHeight();
}

void SheetSettings::SetPlanDraw(bool on) {
  designer_.state.planDraw = on;
  session_.settings.styleRows[kKeyPlanRow].visible = on ? "1" : "0";
  SaveRecord(kKeyPlanRow);
}

void SheetSettings::Track() {
  // The mode is set first so that the redraw already runs with it.
  designer_.state.trackMode = true;
  designer_.Redraw();
}

}  // namespace duvra::profile::designer
