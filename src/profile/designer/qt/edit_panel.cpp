/*
 * Connects slope, cover, flag and diameter controls to a DesignEdits object, which holds the
 * values. Apart from typing, a user action runs through Edit, which may wrap it as a command step,
 * and then through After, which shows the resulting values and notifies the owner. Typed text goes
 * directly to DesignEdits. The syncing_ flag separates values set by Show from those set by the
 * user.
 */
#include "profile/designer/qt/edit_panel.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace duvra::profile::designer {
namespace {

// Builds an upright bar from 0 to maximum. The value is set before any handler is connected, so
// building the panel triggers no edit.
QScrollBar* Bar(int maximum, int value) {
  auto* bar = new QScrollBar(Qt::Vertical);
  bar->setRange(0, maximum);
  bar->setValue(value);
  bar->setSingleStep(1);
  bar->setPageStep(10);
  bar->setFixedHeight(36);
  return bar;
}

}  // namespace

// The edits object is held by reference and must outlive the panel. The bars and the slider start
// at its values, while the two boxes stay empty until the first Show.
EditPanel::EditPanel(DesignEdits& edits, QWidget* parent) : QWidget(parent), edits_(edits) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);

  column->addWidget(new QLabel("Slope :"));
  auto* slopeRow = new QHBoxLayout;
  slopeCoarse_ = Bar(kSlopeBarMax, edits_.panel.slopeCoarse);
  slopeBox_ = new QLineEdit;
  slopeBox_->setToolTip("Slope Value");
  slopeFine_ = Bar(kSlopeBarMax, edits_.panel.slopeFine);
  slopeRow->addWidget(slopeCoarse_);
  slopeRow->addWidget(slopeBox_, 1);
  slopeRow->addWidget(slopeFine_);
  column->addLayout(slopeRow);
  column->addWidget(AddButton(" Mean", &DesignEdits::MeanSlope, "MeanSlope(Ctrl+M)"));

  column->addWidget(new QLabel("Cover :"));
  auto* coverRow = new QHBoxLayout;
  coverCoarse_ = Bar(kCoverBarMax, edits_.panel.coverCoarse);
  coverBox_ = new QLineEdit;
  coverBox_->setToolTip("Mincover Value");
  coverFine_ = Bar(kCoverBarMax, edits_.panel.coverFine);
  coverRow->addWidget(coverCoarse_);
  coverRow->addWidget(coverBox_, 1);
  coverRow->addWidget(coverFine_);
  column->addLayout(coverRow);

  column->addWidget(new QLabel("Status :"));
  auto* flagGrid = new QGridLayout;
  flagGrid->addWidget(AddButton("SDF", &DesignEdits::ToggleSdf), 0, 0);
  flagGrid->addWidget(AddButton("DDF", &DesignEdits::ToggleDdf), 0, 1);
  flagGrid->addWidget(AddButton("Lift", &DesignEdits::ToggleLift), 0, 2);
  flagGrid->addWidget(AddButton("Exist", &DesignEdits::ToggleExist), 1, 0);
  auto* opt = new QPushButton("Opt");
  opt->setEnabled(false);
  buttons_.push_back(opt);
  flagGrid->addWidget(opt, 1, 1);
  flagGrid->addWidget(AddButton("P", &DesignEdits::TogglePump), 1, 2);
  column->addLayout(flagGrid);

  diaOption_ = new QSlider(Qt::Horizontal);
  diaOption_->setRange(kDiaOptionMin, kDiaOptionMax);
  diaOption_->setValue(edits_.panel.diaOption);
  diaOption_->setTickPosition(QSlider::TicksBelow);
  // The slider has no valueChanged handler. Its value is taken in eventFilter when the mouse
  // button is released, so a drag across several positions makes one edit, not one for each
  // position.
  diaOption_->installEventFilter(this);
  column->addWidget(diaOption_);
  auto* diaRow = new QHBoxLayout;
  diaRow->addWidget(AddButton("Dia -", &DesignEdits::DiameterDown));
  diaRow->addWidget(AddButton("Dia+", &DesignEdits::DiameterUp));
  column->addLayout(diaRow);
  // The cost of the selected lines, as the last drawing of the sheet summed it.
  auto* costRow = new QHBoxLayout;
  costRow->addWidget(new QLabel("Cost :"));
  cost_ = new QLabel(QString::fromStdString(edits_.panel.costText));
  cost_->setObjectName("Label10");
  cost_->setToolTip("Cost of the selected lines");
  cost_->setFrameShape(QFrame::Box);
  cost_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  costRow->addWidget(cost_, 1);
  column->addLayout(costRow);

  for (QLineEdit* box : {slopeBox_, coverBox_}) box->installEventFilter(this);
  // textEdited fires for the user's typing but not for setText, so Show can rewrite the boxes
  // without coming back here. Typing skips Edit and After, so the box is not refreshed between
  // keystrokes.
  connect(slopeBox_, &QLineEdit::textEdited, this,
          [this](const QString& text) { edits_.TypeSlope(text.toStdString()); });
  connect(coverBox_, &QLineEdit::textEdited, this,
          [this](const QString& text) { edits_.TypeCover(text.toStdString()); });

  // Connects a bar to its setter. valueChanged also fires when Show moves the bar, hence the
  // syncing_ test: moving the coarse bar may change the fine value, and showing that must not
  // start a second edit. The focus stays where it is.
  auto bar = [this](QScrollBar* widget, void (DesignEdits::*set)(int)) {
    connect(widget, &QScrollBar::valueChanged, this, [this, set](int value) {
      if (syncing_) return;
      Edit([this, set, value] { (edits_.*set)(value); });
      After(false);
    });
  };
  bar(slopeCoarse_, &DesignEdits::SetSlopeCoarse);
  bar(slopeFine_, &DesignEdits::SetSlopeFine);
  bar(coverCoarse_, &DesignEdits::SetCoverCoarse);
  bar(coverFine_, &DesignEdits::SetCoverFine);
}

// Without a focus policy the button leaves the cursor in a box being edited, so the click itself
// causes no FocusOut there before the action runs. After(true) then hands the focus on through
// focusView.
QPushButton* EditPanel::AddButton(const QString& caption, void (DesignEdits::*action)(),
                                  const QString& tip) {
  auto* b = new QPushButton(caption);
  if (!tip.isEmpty()) b->setToolTip(tip);
  b->setFocusPolicy(Qt::NoFocus);
  buttons_.push_back(b);
  connect(b, &QPushButton::clicked, this, [this, action] {
    Edit([this, action] { (edits_.*action)(); });
    After(true);
  });
  return b;
}

// The caption must match exactly, including the leading space of " Mean"; otherwise the result is
// null.
QPushButton* EditPanel::button(const QString& caption) const {
  for (QPushButton* b : buttons_) {
    if (b->text() == caption) return b;
  }
  return nullptr;
}

// runEdit has to run the edit before it returns: After reads the results right away, and the key
// handling passes edits that write to a local variable by reference.
void EditPanel::Edit(const std::function<void()>& edit) {
  if (runEdit) {
    runEdit(edit);
  } else {
    edit();
  }
}

// The controls are refreshed before changed runs, and the focus moves last. Moving it may send a
// box FocusOut, which starts another edit through eventFilter.
void EditPanel::After(bool focus) {
  Show();
  ShowSlopeRefusal();
  if (changed) changed();
  if (focus && focusView) focusView();
}

void EditPanel::Show() {
  syncing_ = true;
  const EditPanelValues& p = edits_.panel;
  const QString slope = QString::fromStdString(p.slopeText);
  const QString cover = QString::fromStdString(p.coverText);
  // setText puts the cursor at the end and drops the selection, so an unchanged text is left
  // alone.
  if (slopeBox_->text() != slope) slopeBox_->setText(slope);
  if (coverBox_->text() != cover) coverBox_->setText(cover);
  slopeCoarse_->setValue(p.slopeCoarse);
  slopeFine_->setValue(p.slopeFine);
  coverCoarse_->setValue(p.coverCoarse);
  coverFine_->setValue(p.coverFine);
  diaOption_->setValue(p.diaOption);
  cost_->setText(QString::fromStdString(p.costText));
  syncing_ = false;
}

void EditPanel::ShowSlopeRefusal() {
  // The reason is copied and then cleared through the reference, so each refusal is shown once,
  // however many times After runs.
  std::string& why = edits_.panel.slopeRefusal;
  if (why.empty()) return;
  const QString text = QString::fromStdString(why);
  why.clear();
  // Shown once the event that refused the text is over: the focus moving on from the box would
  // close the tip at once.
  QTimer::singleShot(0, slopeBox_, [box = slopeBox_, text] {
    QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), text, box);
  });
}

// Sees the events of the slider and both boxes before they do. Returning true keeps an event from
// the widget; mouse and focus events go on to it after their edit has run.
bool EditPanel::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == diaOption_ && type == QEvent::MouseButtonRelease) {
    // The slider has moved with the pointer already: its value is the line's option.
    Edit([this] { edits_.ReleaseDiaOption(diaOption_->value()); });
    After(true);
    return false;
  }
  if (watched == slopeBox_ || watched == coverBox_) {
    const bool slope = watched == slopeBox_;
    if (type == QEvent::MouseButtonRelease) {
      Edit([this, slope] { slope ? edits_.ClickSlope() : edits_.ClickCover(); });
      After(false);
    } else if (type == QEvent::FocusOut) {
      Edit([this, slope] { slope ? edits_.LeaveSlope() : edits_.LeaveCover(); });
      After(false);
    } else if (type == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      // In the slope box only Return and keypad Enter are special, and both are passed as '\r'.
      // The edit's answer decides whether the box still gets the key; if the edit never runs, it
      // does.
      if (slope && enter) {
        bool swallowed = false;
        Edit([this, &swallowed] { swallowed = edits_.SlopeKey('\r'); });
        After(false);
        return swallowed;
      }
      // The cover box also reports Space, so Space gives CoverKey(' ') here, while in the slope
      // box it is handled as ordinary typing.
      if (!slope && (enter || key->key() == Qt::Key_Space)) {
        bool swallowed = false;
        Edit([this, &swallowed, enter] { swallowed = edits_.CoverKey(enter ? '\r' : ' '); });
        After(false);
        return swallowed;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace duvra::profile::designer
