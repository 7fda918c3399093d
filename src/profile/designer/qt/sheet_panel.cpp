/*
 * Builds the sheet frame's widgets and passes what the user does on to SheetSettings, with the key
 * plan texts and the "Plan Draw" flag shown from DesignerState. Typing only stores the text; a
 * click in the box or Enter makes SheetSettings act on it, which eventFilter arranges. Changes
 * that act on the sheets end in After, which first refreshes the widgets through Show, since
 * SheetSettings may have corrected a value, and then calls `changed`.
 */
#include "profile/designer/qt/sheet_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace duvra::profile::designer {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

SheetPanel::SheetPanel(SheetSettings& sheets, DesignerState& state, QWidget* parent)
    : QFrame(parent), sheets_(sheets), state_(state) {
  setFrameShape(QFrame::Box);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);

  // The list gets no parent and no place in this grid, as the window places it. Show still sets
  // its index along with the other controls.
  orderList_ = new QComboBox;
  for (const std::string& caption : SheetOrderCaptions()) orderList_->addItem(Q(caption));
  connect(orderList_, &QComboBox::activated, this, [this](int index) {
    if (syncing_) return;
    sheets_.ChooseOrder(static_cast<SheetOrder>(index));
    After();
  });

  const auto& lengths = SheetLengthCaptions();
  // k serves as the grid row and as the option number. Four captions fill rows 0 to 3, with the
  // custom length beside option 3; a fifth would land on the "Mono sheet" row.
  for (size_t k = 0; k < lengths.size(); ++k) {
    auto* option = new QRadioButton(Q(lengths[k]));
    lengthOptions_.push_back(option);
    grid->addWidget(option, static_cast<int>(k), 0);
    connect(option, &QRadioButton::clicked, this, [this, k] {
      if (syncing_) return;
      sheets_.ChooseLength(static_cast<int>(k));
      After();
    });
  }
  customLength_ = new QLineEdit;
  grid->addWidget(customLength_, 3, 1);
  connect(customLength_, &QLineEdit::textEdited, this,
          [this](const QString& text) { sheets_.customLength = text.toStdString(); });
  mono_ = new QCheckBox("Mono sheet");
  grid->addWidget(mono_, 4, 0, 1, 2);
  connect(mono_, &QCheckBox::clicked, this, [this](bool on) {
    sheets_.SetMonoSheet(on);
    After();
  });

  // customLength_ must exist by now, because AddKeyPlan installs the event filter on it together
  // with its own three boxes.
  AddKeyPlan(*grid);
  AddPlanDrawAndButtons(*grid);
  // The rows keep their own height and stand from the top: the frame's spare height goes below
  // them, not between a caption and its box.
  grid->setRowStretch(grid->rowCount(), 1);
  // Show is called directly and not through After: the caller has had no chance yet to set
  // `changed`.
  Show();
}

// The key plan's scale, insertion point and plan height.
void SheetPanel::AddKeyPlan(QGridLayout& grid) {
  grid.addWidget(new QLabel("Keyplan Scale"), 5, 0, 1, 2);
  scaleList_ = new QComboBox;
  for (const std::string& caption : KeyPlanScaleCaptions()) scaleList_->addItem(Q(caption));
  grid.addWidget(scaleList_, 6, 0, 1, 2);
  connect(scaleList_, &QComboBox::activated, this, [this](int index) {
    if (syncing_) return;
    sheets_.ChooseScale(index);
    After();
  });

  grid.addWidget(new QLabel("Keyplan Insertion Point"), 7, 0, 1, 2);
  grid.addWidget(new QLabel("X="), 8, 0);
  grid.addWidget(new QLabel("Y="), 8, 1);
  insertX_ = new QLineEdit;
  insertY_ = new QLineEdit;
  grid.addWidget(insertX_, 9, 0);
  grid.addWidget(insertY_, 9, 1);
  grid.addWidget(new QLabel("PlanH"), 10, 0);
  planHeight_ = new QLineEdit;
  grid.addWidget(planHeight_, 10, 1);
  connect(insertX_, &QLineEdit::textEdited, this,
          [this](const QString& text) { state_.keyPlanInsertX = text.toStdString(); });
  connect(insertY_, &QLineEdit::textEdited, this,
          [this](const QString& text) { state_.keyPlanInsertY = text.toStdString(); });
  connect(planHeight_, &QLineEdit::textEdited, this,
          [this](const QString& text) { state_.planHeightText = text.toStdString(); });
  // QLineEdit has no signal for a mouse click, so the clicks are caught in eventFilter. A box left
  // out here would still store its text but never apply it.
  for (QLineEdit* box : {customLength_, insertX_, insertY_, planHeight_}) {
    box->installEventFilter(this);
  }
}

// "Plan Draw", "Track" and "Close".
void SheetPanel::AddPlanDrawAndButtons(QGridLayout& grid) {
  planDraw_ = new QCheckBox("Plan Draw");
  grid.addWidget(planDraw_, 11, 0, 1, 2);
  connect(planDraw_, &QCheckBox::clicked, this, [this](bool on) {
    sheets_.SetPlanDraw(on);
    After();
  });
  auto* track = new QPushButton("Track");
  auto* close = new QPushButton("Close");
  buttons_ = {track, close};
  grid.addWidget(track, 12, 0);
  grid.addWidget(close, 12, 1);
  connect(track, &QPushButton::clicked, this, [this] {
    sheets_.Track();
    After();
  });
  connect(close, &QPushButton::clicked, this, [this] {
    sheets_.CloseFrame();
    After();
  });
}

QPushButton* SheetPanel::button(const QString& caption) const {
  for (QPushButton* b : buttons_) {
    if (b->text() == caption) return b;
  }
  return nullptr;
}

// Show comes first so that `changed` finds the panel already in step with the settings.
void SheetPanel::After() {
  Show();
  if (changed) changed();
}

// The handlers here listen to activated, clicked and textEdited, which Qt does not emit for values
// set by code. A handler on toggled, currentIndexChanged or textChanged would run during Show and
// would have to test syncing_.
void SheetPanel::Show() {
  syncing_ = true;
  orderList_->setCurrentIndex(static_cast<int>(sheets_.order));
  // The fourth option takes its caption from the settings because it can show the custom length
  // last entered.
  lengthOptions_[3]->setText(Q(sheets_.option3Caption));
  // The option is used as an index, so it is held to 0..3; a 7, for example, checks option 3.
  const int option = std::clamp(sheets_.lengthOption, 0, 3);
  lengthOptions_[static_cast<size_t>(option)]->setChecked(true);
  auto show = [](QLineEdit* box, const std::string& text) {
    if (box->text() != Q(text)) box->setText(Q(text));
  };
  show(customLength_, sheets_.customLength);
  show(insertX_, state_.keyPlanInsertX);
  show(insertY_, state_.keyPlanInsertY);
  show(planHeight_, state_.planHeightText);
  mono_->setChecked(sheets_.monoSheet);
  scaleList_->setCurrentIndex(sheets_.scaleIndex);
  planDraw_->setChecked(state_.planDraw);
  setVisible(sheets_.frameShown);
  syncing_ = false;
}

bool SheetPanel::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The click is handled on release, before the box itself gets the event. The text it applies is
  // the one textEdited stored last, and After then shows any correction, such as a custom length
  // of 120 raised to 300.
  if (type == QEvent::MouseButtonRelease) {
    if (watched == customLength_) sheets_.ClickCustomLength();
    if (watched == insertX_) sheets_.ClickInsertX();
    if (watched == insertY_) sheets_.ClickInsertY();
    if (watched == planHeight_) sheets_.ClickPlanHeight();
    if (watched == customLength_ || watched == insertX_ || watched == insertY_ ||
        watched == planHeight_) {
      After();
    }
  } else if (type == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Key_Return is the main key and Key_Enter the one on the keypad. The settings' key methods
    // take a character, so both are passed as '\r'.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (watched == customLength_) sheets_.CustomLengthKey('\r');
      if (watched == insertX_) sheets_.InsertXKey('\r');
      if (watched == insertY_) sheets_.InsertYKey('\r');
      if (watched == planHeight_) sheets_.PlanHeightKey('\r');
      After();
    }
  }
  // The event is passed on, so the box still does its own work with the click or key, such as
  // placing the cursor.
  return QFrame::eventFilter(watched, event);
}

}  // namespace duvra::profile::designer
