/*
 * Puts a floating frame of controls over the state and commands of a draw panel. User choices go
 * into the panel, and Show reads the panel back into the controls, so the panel holds the state
 * and the widgets only mirror it. Command buttons run through Wire, which calls the action, then
 * the changed callback, then Show. A command that alters whether the panel is shown therefore also
 * opens or hides the frame.
 */
#include "profile/designer/qt/draw_frame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace duvra::profile::designer {

// Keeps a reference to the panel, which must outlive the frame. The widgets are made without a
// parent and pass to the frame when the layouts take them.
DrawFrame::DrawFrame(output::DrawPanel& panel, QWidget* parent) : QFrame(parent), panel_(panel) {
  setObjectName("Draw");
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 6);
  column->addWidget(new QLabel("Draw"));

  // Radio buttons exclude each other among siblings, so these two form one choice, apart from the
  // four inside the group box.
  blockAttrib_ = new QRadioButton("Block-Attrib");
  lineText_ = new QRadioButton("Line-Text");
  explode_ = new QCheckBox("Explode Attrib");
  askPoint_ = new QCheckBox("Get Insertion point");
  for (QWidget* w : std::initializer_list<QWidget*>{blockAttrib_, lineText_, explode_, askPoint_}) {
    column->addWidget(w);
  }

  auto* commands = new QGridLayout;
  commands->addWidget(AddButton("Draw", {}), 0, 0);
  commands->addWidget(AddButton("Draw All", {}), 0, 1);
  commands->addWidget(AddButton("Del Ref.", "Del Prf Refrence"), 1, 0);
  commands->addWidget(AddButton("DXF", {}), 1, 1);
  commands->addWidget(AddButton("Del Format", {}), 2, 0);
  commands->addWidget(AddButton("Sheet By Lat", {}), 2, 1);
  column->addLayout(commands);

  // The sheet choice is shown but has no effect.
  selectSheet_ = new QGroupBox("Select Sheet");
  auto* choices = new QGridLayout(selectSheet_);
  auto* active = new QRadioButton("Active Sheet");
  active->setChecked(true);
  choices->addWidget(active, 0, 0, 1, 4);
  choices->addWidget(new QRadioButton("Next Sheet"), 1, 0, 1, 4);
  choices->addWidget(new QRadioButton("All"), 2, 0, 1, 4);
  choices->addWidget(new QRadioButton("From"), 3, 0);
  auto* from = new QLineEdit;
  auto* to = new QLineEdit;
  for (QLineEdit* box : {from, to}) box->setMaximumWidth(40);
  choices->addWidget(from, 3, 1);
  choices->addWidget(new QLabel("To"), 3, 2);
  choices->addWidget(to, 3, 3);
  selectSheet_->setEnabled(false);
  column->addWidget(selectSheet_);
  column->addWidget(AddButton("Close", {}));

  auto after = [this] {
    if (changed) changed();
    Show();
  };
  connect(lineText_, &QRadioButton::clicked, this, [this, after] {
    if (syncing_) return;
    panel_.ChooseLineText();
    after();
  });
  connect(blockAttrib_, &QRadioButton::clicked, this, [this, after] {
    if (syncing_) return;
    panel_.ChooseBlockAttrib();
    after();
  });
  // The check boxes write their flag straight into the panel, without running changed or Show.
  connect(explode_, &QCheckBox::toggled, this, [this](bool on) {
    if (!syncing_) panel_.panel.explodeAttributes = on;
  });
  connect(askPoint_, &QCheckBox::toggled, this, [this](bool on) {
    if (!syncing_) panel_.panel.askInsertionPoint = on;
  });
  // Wiring finds buttons by caption, so it has to follow the AddButton calls above. An unknown
  // caption would give Wire a null pointer.
  Wire(button("Draw"), [this] { panel_.DrawSheet(); });
  Wire(button("Draw All"), [this] { panel_.DrawAllSheets(); });
  Wire(button("Del Ref."), [this] { panel_.DeleteSheetReferences(); });
  Wire(button("Close"), [this] { panel_.Close(); });
  SetDxf({});
  SetDeleteFormat({});
  SetSheetByLateral({});
  adjustSize();
  // Keeps the frame from appearing together with its parent; Show opens it once the panel's shown
  // flag is set.
  hide();
}

QPushButton* DrawFrame::AddButton(const QString& caption, const QString& tip) {
  auto* b = new QPushButton(caption);
  if (!tip.isEmpty()) b->setToolTip(tip);
  b->setMinimumWidth(b->fontMetrics().horizontalAdvance(caption) + 16);
  buttons_.push_back(b);
  return b;
}

void DrawFrame::Wire(QPushButton* b, std::function<void()> action) {
  // Drops the earlier click handler, so setting a command twice does not run both on one click. An
  // empty action leaves the button disabled and unconnected.
  b->disconnect(this);
  b->setEnabled(static_cast<bool>(action));
  if (!action) return;
  connect(b, &QPushButton::clicked, this, [this, action = std::move(action)] {
    action();
    if (changed) changed();
    Show();
  });
}

void DrawFrame::SetDxf(std::function<void()> action) { Wire(button("DXF"), std::move(action)); }
void DrawFrame::SetDeleteFormat(std::function<void()> action) {
  Wire(button("Del Format"), std::move(action));
}
void DrawFrame::SetSheetByLateral(std::function<void()> action) {
  Wire(button("Sheet By Lat"), std::move(action));
}

// Compares the whole caption exactly: "Del Ref." is found, "Del Ref" gives null.
QPushButton* DrawFrame::button(const QString& caption) const {
  for (QPushButton* b : buttons_) {
    if (b->text() == caption) return b;
  }
  return nullptr;
}

void DrawFrame::Show() {
  // setChecked emits toggled, which would write values back into the panel while they are being
  // shown.
  syncing_ = true;
  const output::DrawPanelState& s = panel_.panel;
  blockAttrib_->setChecked(s.mode == output::DrawMode::BlockAttrib);
  lineText_->setChecked(s.mode == output::DrawMode::LineText);
  explode_->setChecked(s.explodeAttributes);
  explode_->setEnabled(s.explodeEnabled);
  askPoint_->setChecked(s.askInsertionPoint);
  syncing_ = false;
  // Acts only on a change of visibility, so a refresh of an open frame does not raise it again.
  if (s.shown && !isVisible()) {
    show();
    raise();
  } else if (!s.shown && isVisible()) {
    hide();
  }
}

}  // namespace duvra::profile::designer
