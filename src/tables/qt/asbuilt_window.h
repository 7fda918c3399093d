#pragma once
// The as-built window ("Form5"): the as-built quantities of every loaded line in the table
// editor's grid, with the profile viewer on the right. Modeless; every resize fills the table
// again from the lines' records, so it shows them as they are. Closing it commits the cell under
// edit and ends the window.

#include <QWidget>

#include "acad/acad_context.h"
#include "model/settings.h"
#include "tables/qt/grid_control.h"

class QLineEdit;
class QTimer;

namespace duvra::tables {

class AsbuiltWindow : public QWidget {
  Q_OBJECT
 public:
  AsbuiltWindow(acad::AcadContext context, const model::ProgramFolders& folders,
                QWidget* parent = nullptr);

  GridControl& control() { return *control_; }
  GridEditor& editor() { return control_->editor(); }
  // Fills the as-built table from the lines' records.
  void fillAsbuiltTable();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Refill();

  GridControl* control_ = nullptr;
  QLineEdit* txtEdit_ = nullptr;
  QTimer* refill_ = nullptr;
  bool filled_ = false;
};

}  // namespace duvra::tables
