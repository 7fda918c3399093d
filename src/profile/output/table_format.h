#pragma once
// The table-format editor of the profile designer: the row list, the edit boxes of one row, the
// colour previews, and the file commands (Apply, Load, Save, Set Defult, Close). The format
// lives in the session's style rows and in the table-format file in use (`settingsPath`), a file
// in the byte layout of the settings file. No Qt: the window in qt/ shows this state.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "command/feedback.h"
#include "model/settings.h"
#include "session/session.h"
#include "ui/service.h"

namespace duvra::profile::designer {
class Designer;
}

namespace duvra::profile::output {

// Entries of the row list after the twenty table rows.
inline constexpr int kRowListCount = 25;  // "Viewbox", rows 1..20, four more
inline constexpr int kLastTextRow = 16;   // rows above have no alignment

// A number as the text of a 7-character field: its decimal text with a blank before a number
// that is not negative, rounded to as many digits as fit ("17.123456" gives " 17.1235").
std::string FieldNumberText(double value);

// A colour typed into the editor as the colour number 1..255 stored: rounded to a whole
// number; not above 0 gives 3 (as the files are written); above 255 gives 255.
float FitColour(double value);

// Save and Close: rows 0..25 (a colour not above 0 becomes 3, the visible flag upper-case),
// row 26 and the column lists into the image. Changes the rows in memory the same way.
void PutTableFormat(model::SettingsTables& settings, model::SettingsImage& image);

class TableFormatEditor {
 public:
  // Controls of the edit panel by their index: 0 "Select Box Color", 1 "Color :", 2 "Style :",
  // 3 "Row Locate:", 4 "H-Space: (M=Middle)", 5 "V-Space :", 6 "Divide-Line (length)",
  // 7 "Rotation :", 8 "Text height :".
  static constexpr int kBoxCount = 9;
  static const std::array<const char*, kBoxCount> kBoxLabels;

  struct Control {
    bool shown = false;
    bool enabled = true;
  };

  TableFormatEditor(session::Session& session, designer::Designer& designer, ui::Service& ui,
                    command::Feedback& feedback, model::ProgramFolders folders);

  // The row list as filled when the designer is created.
  const std::vector<std::string>& RowList() const { return rowList_; }

  // "Config": hides a shown editor (nothing written); shows a hidden one with "Viewbox"
  // selected, unless the key-plan settings panel is shown.
  void Toggle(bool keyPlanPanelShown);
  bool Shown() const { return shown_; }

  // Choosing entry k of the row list. The list stays open while boxes change: leaving an edit
  // box applies what was typed (the window's part), so picking another row loses nothing.
  void Select(int k);
  int Selected() const { return selected_; }

  // An edit box's text changed (typed, or filled for a newly selected row).
  void SetBoxText(int box, const std::string& text);
  const std::string& BoxText(int box) const { return boxes_[static_cast<std::size_t>(box)]; }
  const Control& Box(int index) const { return boxControls_[static_cast<std::size_t>(index)]; }

  // "Middle" and its label "Alignment:".
  bool Middle() const { return middle_; }
  const Control& MiddleControl() const { return middleControl_; }
  void SetMiddle(bool ticked);
  // "Visiable" (true) and "Unvisiable".
  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  // The view-box preview and its select-box mark (shown with "Select Box Color").
  bool ViewBoxPreviewShown() const { return boxControls_[0].shown; }

  // The preview colours (colour numbers): the selected row, the view box, the select box.
  int RowColour() const { return rowColour_; }
  int ViewBoxColour() const;
  int SelectBoxColour() const;

  // A click on the row-colour preview, or a left or right button on the view-box preview:
  // selects "Viewbox".
  void PickViewBox();

  // The buttons.
  void Apply();
  void Load();
  void Save();
  void SetDefault();  // "Set Defult"
  void Close();
  void SetBlock();
  void DelBlock();

  // Called after every change that the window shows (redraws included).
  std::function<void()> changed;

 private:
  void FillBoxes(int k);
  void ShowPreviews();
  void Changed();
  // Writes into the table-format file in use; false, with one message naming it, on failure.
  bool WriteInUse(const std::function<void(model::SettingsImage&)>& change);
  model::StyleRow& Row(int k) { return session_.settings.styleRows[static_cast<std::size_t>(k)]; }

  session::Session& session_;
  designer::Designer& designer_;
  ui::Service& ui_;
  command::Feedback& feedback_;
  model::ProgramFolders folders_;
  std::vector<std::string> rowList_;
  bool shown_ = false;
  int selected_ = 0;
  std::array<std::string, kBoxCount> boxes_{};
  std::array<Control, kBoxCount> boxControls_{};
  bool middle_ = false;
  Control middleControl_;
  bool visible_ = true;
  int rowColour_ = 0;
};

}  // namespace duvra::profile::output
