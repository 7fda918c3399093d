#include "panel/qt/command_panel.h"

#include "acad/drawing_feedback.h"
#include "excel/qt/import_window.h"
#include "profile/designer/qt/designer_window.h"
#include "project/qt/project_form_window.h"
#include "tables/qt/asbuilt_window.h"
#include "tables/qt/output_config_window.h"
#include "tables/qt/table_window.h"
#include "tables/table_commands.h"
#include "ui/log_text.h"
#include "ui/qt/bring_to_front.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QBoxLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextCursor>

#include <algorithm>

namespace duvra::panel {

namespace {

// Room around the panel's controls.
constexpr int kMarginTwips = 60;

bool Overlaps(int top, int bottom, const TwipRect& r) {
  return r.top < bottom && r.top + r.height > top;
}

// A label stands above its field: as high as the gap to the field and as wide as the field or the
// free room to its right, whichever is wider.
TwipRect LabelRoom(const FieldSpec& field) {
  const int top = field.labelTop;
  const int bottom = field.place.top;
  int right = kPanelWidthTwips;
  auto limit = [&](const TwipRect& r) {
    if (r.left > field.labelLeft && Overlaps(top, bottom, r)) right = std::min(right, r.left);
  };
  for (const auto& spec : ControlSpecs()) limit(spec.place);
  for (const auto& spec : FieldSpecs()) {
    if (spec.id == Field::HiddenList || spec.id == Field::StatusBar) continue;
    limit(spec.place);
    if (!spec.label.empty())
      limit(TwipRect{spec.labelLeft, spec.labelTop, 1, spec.place.top - spec.labelTop});
  }
  const int free = right - field.labelLeft - kMarginTwips / 2;
  return TwipRect{field.labelLeft, top, std::max(field.place.width, free), bottom - top};
}

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string S(const QString& text) { return text.toUtf8().toStdString(); }

QFont BoldArial(double points) {
  QFont bold(QStringLiteral("Arial"));
  bold.setPointSizeF(points);
  bold.setBold(true);
  return bold;
}

// The log box keeps "\r\n" line ends in its text; the widget shows plain line feeds.
QString ShownLog(std::string_view text) {
  QString shown = Q(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

QSize SizeForLargestPage(QWidget& form) {
  const QSize bare = form.sizeHint();
  QSize largest(0, 0);
  for (QGroupBox* page : form.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
    std::vector<QWidget*> shown;
    QList<QWidget*> parts = page->findChildren<QWidget*>();
    parts.prepend(page);
    for (QWidget* part : parts) {
      if (part->isHidden() && !part->isWindow()) {
        part->setVisible(true);
        shown.push_back(part);
      }
    }
    largest = largest.expandedTo(page->sizeHint());
    for (QWidget* part : shown) part->setVisible(false);
  }
  const int spacing = form.layout() != nullptr ? std::max(form.layout()->spacing(), 0) : 0;
  const QMargins margins = form.contentsMargins();
  return QSize(std::max(bare.width(), largest.width() + margins.left() + margins.right()),
               bare.height() + largest.height() + spacing);
}

// A form that shows one of its frames at a time (its pages) opens at the size of the largest, so
// that choosing a page never leaves part of it outside the window; the room a smaller page leaves
// stays below it, above the form's last control.
void OpenAtLargestPage(QWidget& form) {
  if (auto* column = qobject_cast<QBoxLayout*>(form.layout());
      column != nullptr && column->count() > 1)
    column->insertStretch(column->count() - 1, 1);
  form.resize(SizeForLargestPage(form));
}

}  // namespace

// A step's highlight: a rounded rectangle, green border and light-cyan fill, behind its control.
class HighlightFrame final : public QWidget {
 public:
  explicit HighlightFrame(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 192, 0), 1));
    painter.setBrush(QColor(128, 255, 255));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  }
};

CommandPanel::CommandPanel(session::Session& session, ui::Service& ui, QWidget* parent)
    : QWidget(parent), ui_(ui), session_(session) {
  setObjectName("VUZAZEV1");
  for (int frame = 0; frame < kFrameCount; ++frame) {
    auto* highlight = new HighlightFrame(this);
    highlight->hide();
    highlights_[static_cast<std::size_t>(frame)] = highlight;
  }
  buildControls();
  buildFields();
  buildStatusBar();
  setScale(TwipScale());

  ui_.connectSinks(this, this, this);
  controller_ = std::make_unique<PanelController>(session, ui_, *this);
  controller_->Initialize();
}

CommandPanel::~CommandPanel() {
  // The as-built window has no owner, yet it works on this panel's session: it is closed (which
  // stores the cell under edit) and ended with the panel.
  if (asbuiltWindow_ != nullptr) {
    asbuiltWindow_->close();
    delete asbuiltWindow_.data();
  }
  ui_.connectSinks(nullptr, nullptr, nullptr);
}

void CommandPanel::buildControls() {
  for (const auto& spec : ControlSpecs()) {
    QAbstractButton* control = nullptr;
    if (spec.kind == ControlKind::CheckBox) {
      control = new QCheckBox(Q(spec.caption), this);
    } else {
      control = new WrappingButton(Q(spec.caption), this);
    }
    control->setObjectName(Q(spec.name));
    if (!spec.toolTip.empty()) control->setToolTip(Q(spec.toolTip));
    const Control id = spec.id;
    connect(control, &QAbstractButton::clicked, this, [this, id] { controller_->Run(id); });
    buttons_[static_cast<std::size_t>(id)] = control;
  }
}

void CommandPanel::buildFields() {
  for (const auto& spec : FieldSpecs()) {
    if (spec.id == Field::StatusBar) continue;  // built with its panels
    makeField(spec.id)->setObjectName(Q(spec.name));
    if (!spec.label.empty()) addFieldLabel(spec);
  }
  fields_[Field::HiddenList]->hide();
  list(Field::SelectList)->setPlaceholderText(QStringLiteral("Combo7"));
  list(Field::ActiveDocument)->setEditText(QStringLiteral(" "));
  for (auto* highlight : highlights_) highlight->lower();
}

QComboBox* CommandPanel::addCombo(Field field, bool editable) {
  auto* combo = new QComboBox(this);
  combo->setEditable(editable);
  combo->setInsertPolicy(QComboBox::NoInsert);
  connect(combo, &QComboBox::activated, this, [this, field] { controller_->ListChosen(field); });
  if (editable) combo->installEventFilter(this);
  fields_[field] = combo;
  return combo;
}

QWidget* CommandPanel::makeField(Field field) {
  switch (field) {
    case Field::UpToDown: {
      auto* box = new QCheckBox(QStringLiteral("Up to Down"), this);
      connect(box, &QCheckBox::clicked, this,
              [this](bool ticked) { controller_->UpToDownClicked(ticked); });
      fields_[field] = box;
      return box;
    }
    case Field::DiaSelect: return addCombo(field, false);
    case Field::SystemList: {
      auto* combo = addCombo(field, true);
      combo->setFont(BoldArial(8.25));
      connect(combo->lineEdit(), &QLineEdit::textEdited, this,
              [this] { controller_->SystemTextTyped(); });
      return combo;
    }
    case Field::ValueBox:
    case Field::InvertBase: {
      auto* edit = new QLineEdit(
          field == Field::ValueBox ? QStringLiteral("20") : QStringLiteral("0"), this);
      fields_[field] = edit;
      return edit;
    }
    case Field::LogBox:
      log_ = new QPlainTextEdit(this);
      log_->setReadOnly(true);
      // Lines come and go by the thousand; nothing in the log is taken back.
      log_->setUndoRedoEnabled(false);
      log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      log_->setBackgroundRole(QPalette::Midlight);
      fields_[field] = log_;
      return log_;
    case Field::ProgressBar:
      progress_ = new QProgressBar(this);
      progress_->setRange(0, 100);
      progress_->setValue(0);
      progress_->setTextVisible(false);
      progress_->hide();  // shown while it counts
      fields_[field] = progress_;
      return progress_;
    case Field::SewerLayer:
    case Field::ActiveDocument:
    case Field::LatnameOption:
    case Field::MhnameOption:
    case Field::PackageList:
    case Field::HiddenList:
    case Field::SelectList: return addCombo(field, true);
    case Field::StatusBar: break;  // built with its panels
  }
  return nullptr;
}

void CommandPanel::addFieldLabel(const FieldSpec& spec) {
  auto* label = new QLabel(Q(spec.label), this);
  if (spec.id == Field::SystemList) label->setFont(BoldArial(9.75));
  label->lower();
  labels_.push_back({label, LabelRoom(spec)});
}

void CommandPanel::buildStatusBar() {
  statusBar_ = new QWidget(this);
  statusBar_->setObjectName(QStringLiteral("StatusBar1"));
  auto* layout = new QHBoxLayout(statusBar_);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(2);
  // The status text takes the room of the middle panel, which nothing writes.
  const std::array<int, 3> stretch = {6, 1, 1};
  for (std::size_t i = 0; i < statusPanels_.size(); ++i) {
    auto* panel = new QLabel(statusBar_);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    layout->addWidget(panel, stretch[i]);
    statusPanels_[i] = panel;
  }
  statusPanels_[0]->setText(QStringLiteral("DUVRA"));
  progress_->raise();
}

int CommandPanel::designWidthTwips() {
  int right = kPanelWidthTwips;
  for (const auto& spec : ControlSpecs())
    if (!widenedToCaption(spec.id)) right = std::max(right, spec.place.left + spec.place.width);
  return right + kMarginTwips;
}

bool CommandPanel::widenedToCaption(Control control) {
  return control == Control::Command39 || control == Control::Command43;
}

bool CommandPanel::captionsFit(double scale) const {
  const TwipScale at(scale, scale);
  for (const auto& spec : ControlSpecs()) {
    if (widenedToCaption(spec.id)) continue;
    const QAbstractButton* control = button(spec.id);
    const CaptionKind kind =
        spec.kind == ControlKind::CheckBox ? CaptionKind::CheckBox : CaptionKind::Button;
    if (!CaptionFits(kind, control->font(), control->style(), control->text(),
                     at.rect(spec.place).size()))
      return false;
  }
  for (const auto& placed : labels_) {
    if (!CaptionFits(CaptionKind::Label, placed.label->font(), placed.label->style(),
                     placed.label->text(), at.rect(placed.place).size()))
      return false;
  }
  return true;
}

void CommandPanel::setScale(TwipScale scale) {
  scale_ = scale;
  relayout();
  resize(scale_.px(designWidthTwips()), scale_.py(designHeightTwips()));
  placeLowerPart();
}

void CommandPanel::relayout() {
  for (int frame = 0; frame < kFrameCount; ++frame)
    highlights_[static_cast<std::size_t>(frame)]->setGeometry(
        scale_.rect(HighlightFrames()[static_cast<std::size_t>(frame)]));
  int widenedRight = 0;
  for (const auto& spec : ControlSpecs()) {
    QAbstractButton* control = button(spec.id);
    QRect place = scale_.rect(spec.place);
    if (widenedToCaption(spec.id)) {
      // Side by side from their designed left edges, each as wide as its caption.
      place.moveLeft(std::max(place.left(), widenedRight + 1));
      place.setWidth(
          CaptionWidth(CaptionKind::Button, control->font(), control->style(), control->text()) +
          2);
      place.setHeight(std::max(place.height(), control->fontMetrics().height() + 2 * kButtonPadY));
      widenedRight = place.right();
    }
    control->setGeometry(place);
  }
  for (const auto& spec : FieldSpecs()) {
    if (spec.id == Field::StatusBar) continue;
    fieldWidget(spec.id)->setGeometry(scale_.rect(spec.place));
  }
  for (const auto& placed : labels_) placed.label->setGeometry(scale_.rect(placed.place));
}

void CommandPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeLowerPart();
}

// The log box, the progress bar and the status bar follow the panel's height. The log reaches
// down as far as the resize rule says, but never under the progress bar or the status bar.
void CommandPanel::placeLowerPart() {
  const int heightTwips = scale_.twipsY(height());
  const auto& logPlace = Spec(Field::LogBox).place;
  const auto& barPlace = Spec(Field::ProgressBar).place;
  const auto& statusPlace = Spec(Field::StatusBar).place;
  const int progressTop = scale_.py(ProgressBarTopForPanel(heightTwips));
  const int statusHeight = scale_.py(statusPlace.height);
  const int statusTop = height() - statusHeight;
  const int logTop = scale_.py(logPlace.top);
  const int logBottom = std::min(
      {scale_.py(logPlace.top + LogBoxHeightForPanel(heightTwips)), progressTop, statusTop});
  log_->setGeometry(scale_.px(logPlace.left), logTop, scale_.px(logPlace.width),
                    std::max(logBottom - logTop, 0));
  progress_->setGeometry(scale_.px(kProgressBarLeftAfterResize), progressTop,
                         scale_.px(barPlace.width), scale_.py(barPlace.height));
  statusBar_->setGeometry(0, statusTop, width(), statusHeight);
  progress_->raise();
}

void CommandPanel::refreshDocumentNames() {
  std::vector<std::string> names;
  for (const cad::Document* document : session_.cad.Documents()) names.push_back(document->Name());
  const cad::Document* active = session_.cad.ActiveDocumentOrNull();
  SetListEntries(Field::ActiveDocument, names);
  if (active != nullptr) {
    const auto found = std::find(names.begin(), names.end(), active->Name());
    SetListIndex(Field::ActiveDocument, static_cast<int>(found - names.begin()));
    SetFieldText(Field::ActiveDocument, active->Name());
  } else {
    SetFieldText(Field::ActiveDocument, " ");
  }
}

bool CommandPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fields_[Field::ActiveDocument] && event->type() == QEvent::FocusIn) {
    controller_->ActiveDocumentFocused();
  }
  if (event->type() == QEvent::FocusOut) {
    // Leaving a list whose text names one of its entries is no choice of that entry: Qt would
    // report it as one when the focus leaves (a click on a button would then run Start from the
    // Active Document list instead of the button's command). The entry is still made current.
    auto* combo = qobject_cast<QComboBox*>(watched);
    if (combo != nullptr && combo->isEditable()) {
      const QSignalBlocker quiet(combo);
      combo->event(event);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

QAbstractButton* CommandPanel::button(Control control) const {
  return buttons_[static_cast<std::size_t>(control)];
}

QComboBox* CommandPanel::list(Field field) const {
  return qobject_cast<QComboBox*>(fieldWidget(field));
}

QLineEdit* CommandPanel::box(Field field) const {
  return qobject_cast<QLineEdit*>(fieldWidget(field));
}

QWidget* CommandPanel::fieldWidget(Field field) const {
  if (field == Field::StatusBar) return statusBar_;
  auto found = fields_.find(field);
  return found == fields_.end() ? nullptr : found->second;
}

QString CommandPanel::statusText() const { return statusPanels_[0]->text(); }
QString CommandPanel::progressText() const { return statusPanels_[2]->text(); }
QWidget* CommandPanel::highlight(int frame) const {
  return highlights_[static_cast<std::size_t>(frame)];
}

// --- PanelView
// -------------------------------------------------------------------------------------

void CommandPanel::SetControlEnabled(Control control, bool enabled) {
  button(control)->setEnabled(enabled);
}
bool CommandPanel::ControlEnabled(Control control) const { return button(control)->isEnabled(); }
void CommandPanel::FocusControl(Control control) { button(control)->setFocus(); }
bool CommandPanel::Checked(Control checkBox) const { return button(checkBox)->isChecked(); }

void CommandPanel::SetHighlightVisible(int frame, bool visible) {
  if (frame >= 0 && frame < kFrameCount)
    highlights_[static_cast<std::size_t>(frame)]->setVisible(visible);
}

bool CommandPanel::HighlightVisible(int frame) const {
  return frame >= 0 && frame < kFrameCount &&
         !highlights_[static_cast<std::size_t>(frame)]->isHidden();
}

void CommandPanel::SetLogVisible(bool visible) { log_->setVisible(visible); }
bool CommandPanel::LogVisible() const { return !log_->isHidden(); }

void CommandPanel::SetFieldEnabled(Field field, bool enabled) {
  fieldWidget(field)->setEnabled(enabled);
}
bool CommandPanel::FieldEnabled(Field field) const { return fieldWidget(field)->isEnabled(); }

void CommandPanel::SetListEntries(Field field, const std::vector<std::string>& entries) {
  QComboBox* combo = list(field);
  const QSignalBlocker quiet(combo);
  combo->clear();
  for (const auto& entry : entries) combo->addItem(Q(entry));
  combo->setCurrentIndex(-1);
}

std::vector<std::string> CommandPanel::ListEntries(Field field) const {
  std::vector<std::string> entries;
  QComboBox* combo = list(field);
  for (int i = 0; i < combo->count(); ++i) entries.push_back(S(combo->itemText(i)));
  return entries;
}

void CommandPanel::SetListIndex(Field field, int index) {
  QComboBox* combo = list(field);
  const QSignalBlocker quiet(combo);
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

int CommandPanel::ListIndex(Field field) const { return list(field)->currentIndex(); }

void CommandPanel::SetFieldText(Field field, std::string_view text) {
  QWidget* widget = fieldWidget(field);
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    const QSignalBlocker quiet(combo);
    if (combo->isEditable()) combo->setEditText(Q(text));
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(Q(text));
  }
}

std::string CommandPanel::FieldText(Field field) const {
  QWidget* widget = fieldWidget(field);
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return S(combo->currentText());
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return S(edit->text());
  if (field == Field::LogBox) return logText_;
  return {};
}

// --- Sinks
// -------------------------------------------------------------------------------------------

void CommandPanel::setStatus(std::string_view text) { statusPanels_[0]->setText(Q(text)); }
void CommandPanel::setProgressValue(int percent) {
  // A progress bar paints a new value at once, a round trip to the display for every percent of
  // a command; the value is shown with the rest of the window at the command's event polls.
  progress_->setUpdatesEnabled(false);
  progress_->setValue(std::clamp(percent, 0, 100));
  progress_->setUpdatesEnabled(true);
  showProgressWhileItCounts();
}
void CommandPanel::setProgressText(std::string_view text) { statusPanels_[2]->setText(Q(text)); }
void CommandPanel::setProgressVisible(bool visible) {
  progressWanted_ = visible;
  showProgressWhileItCounts();
}
// The bar stands over the status panel: empty or full (where many commands leave it) it has
// nothing to show and would only hide the end of a long status text, so it shows only while a
// command counts its progress.
void CommandPanel::showProgressWhileItCounts() {
  const int value = progress_->value();
  progress_->setVisible(progressWanted_ && value > 0 && value < 100);
}

void CommandPanel::ShowProjectForm() {
  // One project form at a time; a second Project command brings it to the front.
  if (projectForm_ == nullptr) {
    projectForm_ = new project::ProjectFormWindow(controller_->Session().Acad(ui_),
                                                  model::StandardProgramFolders(), this);
    OpenAtLargestPage(*projectForm_);
  }
  projectForm_->show();
  projectForm_->raise();
  projectForm_->activateWindow();
}

void CommandPanel::ShowImportForm() {
  // One import window; showing it again brings it to the front as it stands.
  auto* window = dynamic_cast<excel::ImportWindow*>(importWindow_.data());
  if (window == nullptr) {
    window =
        new excel::ImportWindow(controller_->Session(), ui_, model::StandardProgramFolders(), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->SetFinished([this](const excel::ImportRun& run) {
      if (run.imported) controller_->NetworkImported();
    });
    importWindow_ = window;
  }
  window->show();
  window->raise();
  window->activateWindow();
}

bool CommandPanel::ImportChoiceSelected() const {
  const auto* window = dynamic_cast<const excel::ImportWindow*>(importWindow_.data());
  return window == nullptr || window->Choice() == excel::ImportChoice::Import;
}

void CommandPanel::ShowProfileDesigner() {
  // One designer window; View on an open window opens the designer again on the same window.
  if (designerFeedback_ == nullptr) {
    designerFeedback_ =
        std::make_unique<acad::DrawingFeedback>(controller_->Session().drawing, ui_);
  }
  auto* window = qobject_cast<profile::designer::DesignerWindow*>(designerWindow_.data());
  if (window == nullptr) {
    window = new profile::designer::DesignerWindow(controller_->Session(), ui_, *designerFeedback_,
                                                   model::StandardProgramFolders(), this);
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    designerWindow_ = window;
  }
  if (!window->Open()) {
    window->deleteLater();
    return;
  }
  // Also a designer the user minimised comes back.
  ui::qt::BringToFront(*window);
}

void CommandPanel::ShowOutputConfig() {
  session::Session& session = controller_->Session();
  tables::ShowOutputConfigWindow(session.settings, session.criteria,
                                 model::StandardProgramFolders(), ui_, this,
                                 session.panel.settingsPath);
}

void CommandPanel::ShowTable(session::TableRequest table) {
  using session::TableRequest;
  // One table window; every table command reuses it while it is open. Closing it ends it, and
  // the next command opens a new one, which reads the column lists and headings again.
  auto* window = qobject_cast<tables::TableWindow*>(tableWindow_.data());
  if (window == nullptr) {
    window = new tables::TableWindow(controller_->Session().Acad(ui_),
                                     model::StandardProgramFolders(), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->control().onConfigure = [this] { ShowOutputConfig(); };
    tableWindow_ = window;
  }
  if (table == TableRequest::None) return;
  tables::LoadRequestedTable(window->editor(), table);
  // The SEWER and Output tables show the report header above them; the diameter table leaves its
  // second caption empty.
  if (table == TableRequest::Sewer || table == TableRequest::Output) {
    HeaderCaptions captions = InitialHeaderCaptions();
    for (int i = 0; i < kHeaderLabelCount; ++i) {
      captions[static_cast<std::size_t>(i)] = window->headerLabel(i).text().toStdString();
    }
    controller_->FillReportHeader(captions);
    window->SetHeaderCaptions(captions);
  } else if (table == TableRequest::Diameter) {
    window->SetHeaderCaption(1, "");
  }
  window->show();
  window->raise();
  window->activateWindow();
}

void CommandPanel::ShowAsbuiltWindow() {
  // One as-built window, a window of its own without owner; closing it ends it.
  if (asbuiltWindow_ == nullptr) {
    auto* window = new tables::AsbuiltWindow(controller_->Session().Acad(ui_),
                                             model::StandardProgramFolders());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->control().onConfigure = [this] { ShowOutputConfig(); };
    asbuiltWindow_ = window;
  }
  asbuiltWindow_->show();
  asbuiltWindow_->raise();
  asbuiltWindow_->activateWindow();
}

void CommandPanel::setLogText(std::string_view text) {
  logText_ = std::string(text);
  log_->setPlainText(ShownLog(text));
  showLogEnd();
}

void CommandPanel::appendToLog(std::string_view message) {
  const std::size_t cut = ui::LogHeadCut(logText_, message);
  const std::string_view head = std::string_view(logText_).substr(0, cut);
  const std::string_view rest = std::string_view(logText_).substr(cut);
  // The box shows each "\r\n" as one line break: a cut or a join that splits a pair changes
  // how the text around it shows, and the box then takes the whole text again.
  const bool pairSplit = (head.ends_with('\r') && rest.starts_with('\n')) ||
                         (rest.ends_with('\r') && message.starts_with('\n'));
  const std::string line = std::string(message) + "\r\n";
  if (pairSplit) {
    setLogText(std::string(rest) + line);
    return;
  }
  // Only the dropped head and the new line change in the box: its other lines keep their layout.
  QTextCursor cursor(log_->document());
  cursor.beginEditBlock();
  if (cut > 0) {
    cursor.setPosition(static_cast<int>(ShownLog(head).size()), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(ShownLog(line));
  cursor.endEditBlock();
  logText_.erase(0, cut);
  logText_ += line;
  showLogEnd();
}

void CommandPanel::showLogEnd() {
  log_->moveCursor(QTextCursor::End);
  log_->ensureCursorVisible();
}

}  // namespace duvra::panel
