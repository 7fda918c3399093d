/*
 * Builds the widgets of the search frame and ties them to a SearchFrame, which holds all the
 * values and does the searching. A user's action writes to the SearchFrame or calls one of its
 * methods. Most handlers then end in After, which copies the values back into the widgets through
 * Show and tells the window through `changed`. The widgets hold no state of their own, so a value
 * changed elsewhere appears only after the next Show.
 */
#include "profile/designer/qt/search_panel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace duvra::profile::designer {

SearchPanel::SearchPanel(SearchFrame& search, QWidget* parent) : QFrame(parent), search_(search) {
  setFrameShape(QFrame::Box);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 4);
  auto* title = new QGroupBox(" Search ");
  auto* inner = new QVBoxLayout(title);
  column->addWidget(title);

  auto* filter1 = new QGroupBox("Filter1");
  auto* grid1 = new QGridLayout(filter1);
  const auto& captions1 = DrawingFilterCaptions();
  for (size_t k = 0; k < captions1.size(); ++k) {
    auto* option = new QRadioButton(QString::fromStdString(captions1[k]));
    filter1_.push_back(option);
    grid1->addWidget(option, static_cast<int>(k / 2), static_cast<int>(k % 2));
    // toggled also fires when Show checks an option and when an option loses its check, so both
    // cases are passed over. The index k is cast straight to DrawingFilter: captions and enum
    // values must keep the same order.
    connect(option, &QRadioButton::toggled, this, [this, k](bool on) {
      if (syncing_ || !on) return;
      search_.filter1 = static_cast<DrawingFilter>(k);
    });
  }
  filter1Box_ = new QLineEdit(QString::fromStdString(search_.filter1Value));
  grid1->addWidget(filter1Box_, 2, 0, 1, 2);
  connect(filter1Box_, &QLineEdit::textEdited, this,
          [this](const QString& text) { search_.filter1Value = text.toStdString(); });
  inner->addWidget(filter1);

  // Each filter has its own group box because Qt makes radio buttons exclusive among those with
  // the same parent. In one box, choosing a quantity would uncheck the drawing filter.
  auto* filter2 = new QGroupBox("Filter2");
  auto* grid2 = new QGridLayout(filter2);
  const auto& captions2 = SearchKindCaptions();
  for (size_t k = 0; k < captions2.size(); ++k) {
    auto* option = new QRadioButton(QString::fromStdString(captions2[k]));
    filter2_.push_back(option);
    grid2->addWidget(option, static_cast<int>(k / 2), static_cast<int>(k % 2));
    // clicked comes from the user and not from setChecked, so no syncing_ test is needed here.
    // ChooseKind empties the value, and After then clears the box that has just taken the focus.
    connect(option, &QRadioButton::clicked, this, [this, k] {
      search_.ChooseKind(static_cast<SearchKind>(k));
      filter2Box_->setFocus();
      After();
    });
  }
  filter2Box_ = new QLineEdit(QString::fromStdString(search_.filter2Value));
  filter2Box_->installEventFilter(this);
  grid2->addWidget(filter2Box_, 6, 0, 1, 2);
  connect(filter2Box_, &QLineEdit::textEdited, this,
          [this](const QString& text) { search_.filter2Value = text.toStdString(); });
  inner->addWidget(filter2);

  list_ = new QListWidget;
  // Mouse presses on a list reach its viewport, not the list widget itself, so the filter for the
  // right button sits there.
  list_->viewport()->installEventFilter(this);
  inner->addWidget(list_, 1);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    search_.ShowEntry(list_->row(item));
    After();
  });

  auto* buttons = new QGridLayout;
  buttons->addWidget(AddButton("Find", [this] { search_.Find(); }), 0, 0);
  buttons->addWidget(AddButton("Find &Next", [this] { search_.FindNext(); }), 0, 1);
  buttons->addWidget(AddButton("Info", [this] { search_.Info(); }), 1, 0);
  buttons->addWidget(AddButton("Msg", [this] { search_.MarkFound(); }), 1, 1);
  buttons->addWidget(AddButton("--", [this] { search_.MovePicture(); }), 2, 0);
  buttons->addWidget(AddButton("Close",
                               [this] {
                                 search_.shown = false;
                                 search_.pictureLeft = 2.5;
                               }),
                     2, 1);
  inner->addLayout(buttons);
  Show();
}

QPushButton* SearchPanel::AddButton(const QString& caption, std::function<void()> action) {
  auto* b = new QPushButton(caption);
  buttons_.push_back(b);
  // The action runs first and After second, so Show sees what the action changed. "Close", for
  // example, only sets `shown` to false, and Show hides the panel.
  connect(b, &QPushButton::clicked, this, [this, action = std::move(action)] {
    action();
    After();
  });
  return b;
}

// The caption must match in full, with its "&": "Find &Next" is found, "Find Next" gives null.
QPushButton* SearchPanel::button(const QString& caption) const {
  for (QPushButton* b : buttons_) {
    if (b->text() == caption) return b;
  }
  return nullptr;
}

void SearchPanel::After() {
  Show();
  if (changed) changed();
}

void SearchPanel::Show() {
  syncing_ = true;
  filter1_[static_cast<size_t>(search_.filter1)]->setChecked(true);
  filter2_[static_cast<size_t>(search_.filter2)]->setChecked(true);
  const QString value1 = QString::fromStdString(search_.filter1Value);
  const QString value2 = QString::fromStdString(search_.filter2Value);
  // Writing equal text would still move the cursor to the end, so a box is set only when its text
  // differs.
  if (filter1Box_->text() != value1) filter1Box_->setText(value1);
  if (filter2Box_->text() != value2) filter2Box_->setText(value2);
  // The rows are rebuilt only when the count or a text differs, so stepping through an unchanged
  // list keeps its items and scroll position.
  bool same = list_->count() == static_cast<int>(search_.list.size());
  for (int k = 0; same && k < list_->count(); ++k) {
    same = list_->item(k)->text().toStdString() == search_.list[static_cast<size_t>(k)].text;
  }
  if (!same) {
    list_->clear();
    for (const SearchEntry& entry : search_.list) {
      list_->addItem(QString::fromStdString(entry.text));
    }
  }
  list_->setCurrentRow(search_.current);
  setVisible(search_.shown);
  syncing_ = false;
}

bool SearchPanel::eventFilter(QObject* watched, QEvent* event) {
  // Enter walks on in the list as it stands; in this panel a new search starts with "Find" only.
  if (watched == filter2Box_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      search_.FindNext();
      After();
    }
  }
  // The value box is filtered before the list is created, so events can arrive here while list_ is
  // still null.
  if (list_ != nullptr && watched == list_->viewport() &&
      event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    search_.Info();
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace duvra::profile::designer
