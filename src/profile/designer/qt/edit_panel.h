#pragma once
// The designer's edit panel (Qt): the slope box between its coarse and fine bars, " Mean", the
// cover box between its bars, the flag buttons, the diameter-option slider, "Dia -"/"Dia+" and
// the cost of the selection.
// The controls hand the user's actions to DesignEdits and show its values.

#include <QWidget>
#include <functional>

#include "profile/designer/edits.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSlider;

namespace duvra::profile::designer {

class EditPanel : public QWidget {
  Q_OBJECT
 public:
  EditPanel(DesignEdits& edits, QWidget* parent = nullptr);

  // Shows the edit values in the controls without running their handlers.
  void Show();
  // Runs after every action of the panel (the window shows the new state).
  std::function<void()> changed;
  // Runs after the edits that give the focus back to the profile view.
  std::function<void()> focusView;
  // Runs an edit (which redesigns and polls Esc) as a command step; without it the edit runs
  // as it is.
  std::function<void(const std::function<void()>& edit)> runEdit;

  QLineEdit* slopeBox() const { return slopeBox_; }
  QLineEdit* coverBox() const { return coverBox_; }
  QScrollBar* slopeCoarse() const { return slopeCoarse_; }
  QScrollBar* slopeFine() const { return slopeFine_; }
  QScrollBar* coverCoarse() const { return coverCoarse_; }
  QScrollBar* coverFine() const { return coverFine_; }
  QSlider* diaOption() const { return diaOption_; }
  QLabel* cost() const { return cost_; }
  QPushButton* button(const QString& caption) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPushButton* AddButton(const QString& caption, void (DesignEdits::*action)(),
                         const QString& tip = {});
  void After(bool focus);
  // The edit through runEdit.
  void Edit(const std::function<void()>& edit);
  // A refused slope's reason in a tip under the slope box, where the user is looking: the
  // main window's status bar, which says it too, may lie under the designer.
  void ShowSlopeRefusal();

  DesignEdits& edits_;
  bool syncing_ = false;
  QLineEdit* slopeBox_ = nullptr;
  QLineEdit* coverBox_ = nullptr;
  QScrollBar* slopeCoarse_ = nullptr;
  QScrollBar* slopeFine_ = nullptr;
  QScrollBar* coverCoarse_ = nullptr;
  QScrollBar* coverFine_ = nullptr;
  QSlider* diaOption_ = nullptr;
  QLabel* cost_ = nullptr;
  std::vector<QPushButton*> buttons_;
};

}  // namespace duvra::profile::designer
