#pragma once
// The "Project" window: the tab strip, the simple pages' rows with "Pick", the option pages'
// mode buttons, value boxes, "View" and "Qmax1 option", and "Close". What the window shows lives
// in a ProjectForm; every action reads the boxes into it, runs it and shows it again.

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "acad/acad_context.h"
#include "model/settings.h"
#include "project/infiltration_table.h"
#include "project/project_form.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;

namespace duvra::project {

class InfiltrationWindow;

class ProjectFormWindow final : public QWidget {
 public:
  ProjectFormWindow(acad::AcadContext context, model::ProgramFolders folders,
                    QWidget* parent = nullptr);
  ~ProjectFormWindow() override;

  ProjectForm& Form() { return *form_; }
  InfiltrationWindow& TableWindow() { return *tableWindow_; }
  QTabBar* Tabs() const { return tabs_; }
  QLineEdit* PageBox(int row) const { return pageBoxes_[row]; }
  QLabel* PageLabel(int row) const { return pageLabels_[row]; }
  QLineEdit* ValueBox(int box) const { return valueBoxes_[box]; }
  QLabel* ValueLabel(int box) const { return valueLabels_[box]; }
  QRadioButton* ModeButton(int option) const { return modeButtons_[option]; }
  QRadioButton* QmaxButton(int option) const { return qmaxButtons_[option]; }
  QPushButton* CloseButton() const { return closeButton_; }
  QPushButton* PickButton() const { return pickButton_; }
  QPushButton* ViewButton() const { return viewButton_; }
  QGroupBox* PageFrameBox() const { return pageFrame_; }
  QGroupBox* OptionFrameBox() const { return optionFrame_; }

  // Called once the form has written the record and is closing.
  void SetClosedHandler(std::function<void()> handler) { closed_ = std::move(handler); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildPageFrame();
  void BuildOptionFrame();
  void ReadWidgets();
  void ShowForm();
  void TabChosen(int index);
  void ModeClicked(int option);

  acad::AcadContext context_;
  InfiltrationTable table_;
  std::unique_ptr<ProjectForm> form_;
  InfiltrationWindow* tableWindow_ = nullptr;
  bool closing_ = false;
  std::function<void()> closed_;

  QTabBar* tabs_ = nullptr;
  QGroupBox* pageFrame_ = nullptr;
  std::array<QLabel*, kPageRows> pageLabels_{};
  std::array<QLineEdit*, kPageRows> pageBoxes_{};
  QPushButton* pickButton_ = nullptr;
  QGroupBox* optionFrame_ = nullptr;
  std::array<QRadioButton*, kModeOptions> modeButtons_{};
  std::array<QLabel*, kValueBoxes> valueLabels_{};
  std::array<QLineEdit*, kValueBoxes> valueBoxes_{};
  QPushButton* viewButton_ = nullptr;
  QGroupBox* qmaxFrame_ = nullptr;
  std::array<QRadioButton*, kQmaxOptions> qmaxButtons_{};
  QPushButton* closeButton_ = nullptr;
};

}  // namespace duvra::project
