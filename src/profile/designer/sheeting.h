#pragma once
// The designer's sheeting and key-plan settings: the branch order of the sheets, the sheet
// length (three fixed lengths or a custom one), one band per sheet, the key plan's scale,
// insertion point and height, whether it is drawn, and the track mode that lets the next drag
// move it. Every change is written to the settings file at once (records 27 and 28).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "command/feedback.h"
#include "model/settings.h"
#include "profile/designer/designer.h"
#include "session/session.h"

namespace duvra::profile::designer {

enum class SheetOrder { LatName = 0, Depth = 1, Dia = 2, Length = 3, Color = 4, Package = 5 };

const std::vector<std::string>& SheetOrderCaptions();
const std::vector<std::string>& SheetLengthCaptions();
const std::vector<std::string>& KeyPlanScaleCaptions();

inline constexpr int kCustomLengthMin = 300;
inline constexpr int kCustomLengthMax = 8000;

class SheetSettings {
 public:
  SheetSettings(Designer& designer, session::Session& session, command::Feedback& feedback,
                model::ProgramFolders folders);

  // What the controls show.
  SheetOrder order = SheetOrder::LatName;
  bool frameShown = false;
  bool tableFormatShown = false;  // the table-format frame, which shares the place
  int lengthOption = 0;
  std::string customLength = "2000";
  std::string option3Caption;
  bool monoSheet = false;
  int scaleIndex = 3;  // "100"

  // Fills the controls' values from the designer's state and the records.
  void Load();

  // "Sheeting  By:" and "Sheet By Lat".
  void ChooseOrder(SheetOrder choice);
  void SheetByLateral();
  // "Sheet" and "Close".
  void ToggleFrame();
  void CloseFrame();
  // Sheet length options 0..3, a click into the custom-length box, Enter in it.
  void ChooseLength(int option);
  void ClickCustomLength();
  void CustomLengthKey(char key);
  void SetMonoSheet(bool on);
  // Key plan.
  void ChooseScale(int index);
  void ClickInsertX();
  void InsertXKey(char key);
  void ClickInsertY();
  void InsertYKey(char key);
  void ClickPlanHeight();
  void PlanHeightKey(char key);
  void SetPlanDraw(bool on);
  void Track();

  // Runs after the designer was opened anew (the window refills its sheet list).
  std::function<void()> reopened;

 private:
  void SaveRecord(int row);
  void SaveKeyPlanRecord();
  void Reinitialise();
  void RunOrder(SheetOrder choice);
  void SetKeyPlanX();
  void SetKeyPlanY();
  bool SetPlanHeight();

  Designer& designer_;
  session::Session& session_;
  command::Feedback& feedback_;
  model::ProgramFolders folders_;
};

}  // namespace duvra::profile::designer
