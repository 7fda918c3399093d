#pragma once
// The designer's sheet frame (Qt): the sheet length options and the custom length, "Mono sheet",
// the key plan's scale, insertion point and height, "Plan Draw", "Track" and "Close"; and the
// "Sheeting  By:" list that stands in the control column.

#include <QFrame>
#include <functional>
#include <vector>

#include "profile/designer/sheeting.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace duvra::profile::designer {

class SheetPanel : public QFrame {
  Q_OBJECT
 public:
  SheetPanel(SheetSettings& sheets, DesignerState& state, QWidget* parent = nullptr);

  // Shows the settings without running the controls' handlers.
  void Show();
  // Runs after every change (the window shows the designer's new state).
  std::function<void()> changed;

  // The "Sheeting  By:" list; the window places it.
  QComboBox* orderList() const { return orderList_; }
  QRadioButton* lengthOption(int k) const { return lengthOptions_[static_cast<size_t>(k)]; }
  QLineEdit* customLength() const { return customLength_; }
  QCheckBox* monoSheet() const { return mono_; }
  QComboBox* scaleList() const { return scaleList_; }
  QLineEdit* insertX() const { return insertX_; }
  QLineEdit* insertY() const { return insertY_; }
  QLineEdit* planHeight() const { return planHeight_; }
  QCheckBox* planDraw() const { return planDraw_; }
  QPushButton* button(const QString& caption) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void After();
  void AddKeyPlan(QGridLayout& grid);
  void AddPlanDrawAndButtons(QGridLayout& grid);

  SheetSettings& sheets_;
  DesignerState& state_;
  bool syncing_ = false;
  QComboBox* orderList_ = nullptr;
  std::vector<QRadioButton*> lengthOptions_;
  QLineEdit* customLength_ = nullptr;
  QCheckBox* mono_ = nullptr;
  QComboBox* scaleList_ = nullptr;
  QLineEdit* insertX_ = nullptr;
  QLineEdit* insertY_ = nullptr;
  QLineEdit* planHeight_ = nullptr;
  QCheckBox* planDraw_ = nullptr;
  std::vector<QPushButton*> buttons_;
};

}  // namespace duvra::profile::designer
