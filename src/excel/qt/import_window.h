#pragma once
// The import window ("Syncronize with Excel "): what to do (import, or one of four ways of
// matching sheet rows to the loaded lines), the workbook and the sheet to read, the column map's
// 17 slots with their column boxes and ticks, the start row, and "Close", "save col#" and "OK".
// The column map is read from "import.col" when the window is made; "OK" runs the import or the
// synchronisation and closes the window when it ran to its end.

#include <QWidget>

#include <array>
#include <functional>

#include "excel/column_map.h"
#include "excel/import_sheet.h"
#include "model/settings.h"
#include "session/session.h"
#include "ui/service.h"
#include "ui/service_feedback.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace duvra::excel {

inline constexpr const char* kImportWindowTitle = "Syncronize with Excel ";
inline constexpr const char* kColumnMapSaved = "Save col# to import.col ok...";

class ImportWindow final : public QWidget {
 public:
  ImportWindow(session::Session& session, ui::Service& ui, model::ProgramFolders folders,
               QWidget* parent = nullptr);

  // Called after an "OK" that ran to its end (the window then closes).
  void SetFinished(std::function<void(const ImportRun&)> finished) {
    finished_ = std::move(finished);
  }

  // The controls, as the window holds them.
  QRadioButton* Option(int index) const { return options_[static_cast<std::size_t>(index)]; }
  QLineEdit* ColumnBox(int slot) const { return columnBoxes_[static_cast<std::size_t>(slot)]; }
  QCheckBox* SlotCheck(int slot) const { return checks_[static_cast<std::size_t>(slot)]; }
  QLineEdit* StartRowBox() const { return startRow_; }
  QLineEdit* WorkbookBox() const { return workbook_; }
  QComboBox* SheetList() const { return sheets_; }
  QPushButton* CloseButton() const { return close_; }
  QPushButton* SaveButton() const { return save_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* ChooseButton() const { return choose_; }

  // The map the slots show / shown in the slots.
  ImportColumnMap ShownMap() const;
  void ShowMap(const ImportColumnMap& map);
  ImportChoice Choice() const;
  // Lists the sheets of `path` (the active one chosen); an unreadable file lists none.
  void SetWorkbook(const std::string& path);

  void ChooseClicked();
  void SaveClicked();
  void OkClicked();

 private:
  session::Session& session_;
  ui::Service& ui_;
  ui::ServiceFeedback feedback_{ui_};
  model::ProgramFolders folders_;
  std::function<void(const ImportRun&)> finished_;
  std::array<QRadioButton*, 5> options_{};
  std::array<QLineEdit*, kSlotCount> columnBoxes_{};
  std::array<QCheckBox*, kSlotCount> checks_{};
  QLineEdit* startRow_ = nullptr;
  QLineEdit* workbook_ = nullptr;
  QComboBox* sheets_ = nullptr;
  QPushButton* choose_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace duvra::excel
