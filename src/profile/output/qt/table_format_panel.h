#pragma once
// The table-format editor's panel in the profile designer (Qt): the row list, the edit boxes
// with their labels, "Middle", "Visiable"/"Unvisiable", the two colour previews and the buttons
// Apply, Load, Save, Set Defult, Close, Set Block and Del Block.

#include <QFrame>
#include <array>
#include <functional>
#include <vector>

#include "profile/output/table_format.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace duvra::profile::output {

// A colour preview: filled with a colour number's screen colour; the view-box preview also
// draws the select-box mark.
class ColourPreview : public QFrame {
  Q_OBJECT
 public:
  explicit ColourPreview(QWidget* parent = nullptr);
  void SetColours(int fill, int mark);  // mark < 0: no mark
  std::function<void(Qt::MouseButton)> pressed;
  int fill() const { return fill_; }
  int mark() const { return mark_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int fill_ = 0;
  int mark_ = -1;
};

class TableFormatPanel : public QFrame {
  Q_OBJECT
 public:
  TableFormatPanel(session::Session& session, designer::Designer& designer, ui::Service& ui,
                   command::Feedback& feedback, model::ProgramFolders folders,
                   QWidget* parent = nullptr);

  TableFormatEditor& editor() { return editor_; }
  // Shows the editor's state without running the controls' handlers.
  void Show();
  // Runs after every change the designer window shows (the view's colours, a redraw).
  std::function<void()> changed;

  QListWidget* rowList() const { return list_; }
  QLineEdit* box(int index) const { return boxes_[static_cast<std::size_t>(index)]; }
  QLabel* boxLabel(int index) const { return labels_[static_cast<std::size_t>(index)]; }
  QCheckBox* middle() const { return middle_; }
  QLabel* alignmentLabel() const { return alignmentLabel_; }
  QRadioButton* visibleOption() const { return visible_; }
  QRadioButton* hiddenOption() const { return hidden_; }
  ColourPreview* rowPreview() const { return rowPreview_; }
  ColourPreview* viewBoxPreview() const { return viewBoxPreview_; }
  QPushButton* button(const QString& caption) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void After();
  QGridLayout* BuildBoxes();
  QGridLayout* BuildButtons();

  TableFormatEditor editor_;
  bool syncing_ = false;
  QListWidget* list_ = nullptr;
  std::array<QLineEdit*, TableFormatEditor::kBoxCount> boxes_{};
  std::array<QLabel*, TableFormatEditor::kBoxCount> labels_{};
  QCheckBox* middle_ = nullptr;
  QLabel* alignmentLabel_ = nullptr;
  QRadioButton* visible_ = nullptr;
  QRadioButton* hidden_ = nullptr;
  ColourPreview* rowPreview_ = nullptr;
  ColourPreview* viewBoxPreview_ = nullptr;
  std::vector<QPushButton*> buttons_;
};

}  // namespace duvra::profile::output
