#pragma once
// The infiltration table window ("View"): twenty area rows with their B and C boxes, "Set
// Defult", "Save Data" and "Close". It shows an InfiltrationTable and edits it in place.

#include <QWidget>
#include <array>

#include "model/project_criteria.h"
#include "model/settings.h"
#include "project/infiltration_table.h"
#include "ui/service.h"
#include "ui/service_feedback.h"

class QLabel;
class QLineEdit;

namespace duvra::project {

class InfiltrationWindow final : public QWidget {
 public:
  InfiltrationWindow(InfiltrationTable& table, model::ProjectCriteria& criteria, ui::Service& ui,
                     model::ProgramFolders folders, QWidget* parent = nullptr);

  // The table's texts into the boxes / the boxes' texts into the table.
  void ShowTable();
  void ReadBoxes();

  QLineEdit* BBox(int row) const { return bBoxes_[row]; }
  QLineEdit* CBox(int row) const { return cBoxes_[row]; }
  QLabel* AreaLabel(int row) const { return areaLabels_[row]; }

  void SetDefaultsClicked();
  void SaveDataClicked();
  void CloseClicked();

 private:
  InfiltrationTable& table_;
  model::ProjectCriteria& criteria_;
  ui::Service& ui_;
  ui::ServiceFeedback feedback_{ui_};
  model::ProgramFolders folders_;
  std::array<QLabel*, kInfiltrationRows> areaLabels_{};
  std::array<QLineEdit*, kInfiltrationRows> bBoxes_{};
  std::array<QLineEdit*, kInfiltrationRows> cBoxes_{};
};

}  // namespace duvra::project
