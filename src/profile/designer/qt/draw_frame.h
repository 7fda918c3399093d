#pragma once
// The designer's "Draw" frame (Qt), floating over the profile view: the drawing mode, "Explode
// Attrib", "Get Insertion point", the commands Draw, Draw All, Del Ref. and Close of the Draw
// panel, the DXF output, "Del Format", "Sheet By Lat", and the greyed "Select Sheet" group.

#include <QFrame>
#include <functional>
#include <vector>

#include "profile/output/draw_panel.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace duvra::profile::designer {

class DrawFrame : public QFrame {
  Q_OBJECT
 public:
  DrawFrame(output::DrawPanel& panel, QWidget* parent = nullptr);

  // Shows the panel's state (and the frame itself while the panel is open).
  void Show();
  // Runs after every command (the window shows the designer's new state).
  std::function<void()> changed;
  // The commands of other frames that the panel offers; a button without one stays greyed.
  void SetDxf(std::function<void()> action);
  void SetDeleteFormat(std::function<void()> action);
  void SetSheetByLateral(std::function<void()> action);

  QRadioButton* blockAttrib() const { return blockAttrib_; }
  QRadioButton* lineText() const { return lineText_; }
  QCheckBox* explode() const { return explode_; }
  QCheckBox* askPoint() const { return askPoint_; }
  QGroupBox* selectSheet() const { return selectSheet_; }
  QPushButton* button(const QString& caption) const;

 private:
  QPushButton* AddButton(const QString& caption, const QString& tip);
  void Wire(QPushButton* button, std::function<void()> action);

  output::DrawPanel& panel_;
  bool syncing_ = false;
  QRadioButton* blockAttrib_ = nullptr;
  QRadioButton* lineText_ = nullptr;
  QCheckBox* explode_ = nullptr;
  QCheckBox* askPoint_ = nullptr;
  QGroupBox* selectSheet_ = nullptr;
  std::vector<QPushButton*> buttons_;
};

}  // namespace duvra::profile::designer
