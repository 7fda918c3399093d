#pragma once
// The designer's search frame (Qt): the drawing filter and the quantity filter with their value
// boxes, the found list, Find, Find Next, Info, Msg, "--" and Close.

#include <QFrame>
#include <functional>
#include <vector>

#include "profile/designer/search.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace duvra::profile::designer {

class SearchPanel : public QFrame {
  Q_OBJECT
 public:
  SearchPanel(SearchFrame& search, QWidget* parent = nullptr);

  // Shows the frame's values (list, current entry, filters) without running handlers.
  void Show();
  // Runs after every action that may have moved the designer.
  std::function<void()> changed;

  QLineEdit* filter1Box() const { return filter1Box_; }
  QLineEdit* filter2Box() const { return filter2Box_; }
  QListWidget* found() const { return list_; }
  QRadioButton* filter1Option(int k) const { return filter1_[static_cast<size_t>(k)]; }
  QRadioButton* filter2Option(int k) const { return filter2_[static_cast<size_t>(k)]; }
  QPushButton* button(const QString& caption) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPushButton* AddButton(const QString& caption, std::function<void()> action);
  void After();

  SearchFrame& search_;
  bool syncing_ = false;
  QLineEdit* filter1Box_ = nullptr;
  QLineEdit* filter2Box_ = nullptr;
  QListWidget* list_ = nullptr;
  std::vector<QRadioButton*> filter1_;
  std::vector<QRadioButton*> filter2_;
  std::vector<QPushButton*> buttons_;
};

}  // namespace duvra::profile::designer
