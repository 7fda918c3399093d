#pragma once
// The table window ("Form3"): 22 header captions above the table editor control, which shows
// one grid table at a time with its buttons, the overlay edit box, the Edit menu, the Function
// frame and the profile viewer. Modeless; closing it commits the cell under edit (and the whole
// diameter or lateral table) and ends the window.

#include <QWidget>

#include <array>
#include <string>

#include "acad/acad_context.h"
#include "model/settings.h"
#include "tables/qt/grid_control.h"

class QLabel;

namespace duvra::tables {

class TableWindow : public QWidget {
  Q_OBJECT
 public:
  // The window builds its own view of the session's parts; `folders` locates the settings file
  // whose column lists the editor reads.
  TableWindow(acad::AcadContext context, const model::ProgramFolders& folders,
              QWidget* parent = nullptr);

  GridControl& control() { return *control_; }
  GridEditor& editor() { return control_->editor(); }
  QTableView& view() { return control_->view(); }
  QLineEdit& editBox() { return control_->editBox(); }
  QMenu& editMenu() { return control_->editMenu(); }
  QPushButton& button(GridButton which) { return control_->button(which); }
  QLabel& headerLabel(int index) { return *labels_[static_cast<std::size_t>(index)]; }
  void SetHeaderCaptions(const std::array<std::string, 22>& captions);
  void SetHeaderCaption(int index, const std::string& caption);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  GridControl* control_ = nullptr;
  std::array<QLabel*, 22> labels_{};
};

}  // namespace duvra::tables
