/*
 * Shows the column map, the workbook and the import or synchronisation choice as widgets and turns
 * them into a request for ImportOrSyncronize. The boxes and ticks themselves hold the map: ShowMap
 * writes them, ShownMap reads them back, and both saving and OK go through ShownMap. SetWorkbook
 * fills the sheet list from the session's last workbook at the start or from a file picked later.
 * A run that asks to close the window is reported to the finished callback first; otherwise the
 * window stays for another try.
 */
#include "excel/qt/import_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>

#include "sheet/xlsx_reader.h"
#include "support/numbers.h"

namespace duvra::excel {

namespace {

// The length goes along, so the view need not end in a zero. The bytes are read as UTF-8, which is
// also what toStdString gives on the way back.
QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont ChoiceFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(9.75);
  font.setBold(true);
  return font;
}

}  // namespace

ImportWindow::ImportWindow(session::Session& session, ui::Service& ui,
                           model::ProgramFolders folders, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      session_(session), ui_(ui), folders_(std::move(folders)) {
  setWindowTitle(Q(kImportWindowTitle));
  auto* layout = new QVBoxLayout(this);

  auto* frame = new QGroupBox(QStringLiteral("Syncron By:"), this);
  auto* choices = new QVBoxLayout(frame);
  // The order must follow ImportChoice, because Choice casts a button's index straight to the
  // enum.
  static constexpr const char* kCaptions[] = {"Manhole From", "Manhole From and To", "X1,Y1",
                                              "X1,Y1- X2-Y2", "I M P O R T"};
  // The common parent makes the five buttons exclude each other, although the layout shows import
  // first and sets a heading before the other four.
  for (int i = 0; i < 5; ++i)
    options_[static_cast<std::size_t>(i)] = new QRadioButton(Q(kCaptions[i]), frame);
  options_[4]->setFont(ChoiceFont());
  choices->addWidget(options_[4]);
  auto* heading = new QLabel(QStringLiteral("---S  Y N C R O N I Z E--"), frame);
  heading->setFont(ChoiceFont());
  choices->addWidget(heading);
  for (int i = 0; i < 4; ++i) choices->addWidget(options_[static_cast<std::size_t>(i)]);
  options_[4]->setChecked(true);
  layout->addWidget(frame);

  // In place of the running spreadsheet's active sheet: a workbook file and one of its sheets.
  auto* source = new QGridLayout();
  source->addWidget(new QLabel(QStringLiteral("Workbook :"), this), 0, 0);
  workbook_ = new QLineEdit(this);
  workbook_->setReadOnly(true);
  source->addWidget(workbook_, 0, 1);
  choose_ = new QPushButton(QStringLiteral("..."), this);
  source->addWidget(choose_, 0, 2);
  source->addWidget(new QLabel(QStringLiteral("Sheet :"), this), 1, 0);
  sheets_ = new QComboBox(this);
  source->addWidget(sheets_, 1, 1, 1, 2);
  layout->addLayout(source);

  auto* slotGrid = new QGridLayout();
  slotGrid->setVerticalSpacing(1);
  slotGrid->addWidget(new QLabel(QStringLiteral("Col# :"), this), 0, 0);
  slotGrid->addWidget(new QLabel(QStringLiteral("check:"), this), 0, 1);
  // Slot n takes grid row n + 1, since row 0 holds the two captions.
  for (int n = 0; n < kSlotCount; ++n) {
    auto* box = new QLineEdit(this);
    box->setMaximumWidth(48);
    auto* check = new QCheckBox(Q(kSlotCaptions[static_cast<std::size_t>(n)]), this);
    columnBoxes_[static_cast<std::size_t>(n)] = box;
    checks_[static_cast<std::size_t>(n)] = check;
    slotGrid->addWidget(box, n + 1, 0);
    slotGrid->addWidget(check, n + 1, 1);
  }
  slotGrid->addWidget(new QLabel(QStringLiteral("Name:"), this), 2, 2);
  layout->addLayout(slotGrid);

  auto* start = new QHBoxLayout();
  start->addWidget(new QLabel(QStringLiteral("Start import at row :"), this));
  startRow_ = new QLineEdit(QStringLiteral("3"), this);
  startRow_->setMaximumWidth(60);
  start->addWidget(startRow_);
  start->addStretch();
  layout->addLayout(start);

  auto* buttons = new QHBoxLayout();
  close_ = new QPushButton(QStringLiteral("Close"), this);
  save_ = new QPushButton(QStringLiteral("save col#"), this);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  buttons->addWidget(close_);
  buttons->addWidget(save_);
  buttons->addWidget(ok_);
  layout->addLayout(buttons);

  connect(choose_, &QPushButton::clicked, this, [this] { ChooseClicked(); });
  connect(close_, &QPushButton::clicked, this, [this] { close(); });
  connect(save_, &QPushButton::clicked, this, [this] { SaveClicked(); });
  connect(ok_, &QPushButton::clicked, this, [this] { OkClicked(); });

  // Both fills write into widgets, so they must come after all of these are created.
  ShowMap(LoadColumnMap(folders_));
  if (!session_.lastWorkbook.empty()) SetWorkbook(session_.lastWorkbook);
  // The size is frozen last, when the layout holds everything it has to measure.
  setFixedSize(sizeHint());
}

ImportColumnMap ImportWindow::ShownMap() const {
  ImportColumnMap map;
  for (int n = 0; n < kSlotCount; ++n) {
    ImportSlot& slot = map.items[static_cast<std::size_t>(n)];
    slot.column = support::Val(columnBoxes_[static_cast<std::size_t>(n)]->text().toStdString());
    slot.ticked = checks_[static_cast<std::size_t>(n)]->isChecked();
  }
  return map;
}

void ImportWindow::ShowMap(const ImportColumnMap& map) {
  for (int n = 0; n < kSlotCount; ++n) {
    const ImportSlot& slot = map.items[static_cast<std::size_t>(n)];
    columnBoxes_[static_cast<std::size_t>(n)]->setText(Q(ColumnBoxText(slot.column)));
    checks_[static_cast<std::size_t>(n)]->setChecked(slot.ticked);
  }
}

ImportChoice ImportWindow::Choice() const {
  for (int i = 0; i < 5; ++i) {
    if (options_[static_cast<std::size_t>(i)]->isChecked()) return static_cast<ImportChoice>(i);
  }
  // Reached only when no button is checked; the constructor starts with import checked.
  return ImportChoice::Import;
}

void ImportWindow::SetWorkbook(const std::string& path) {
  workbook_->setText(Q(path));
  // Emptied before loading, so a file that cannot be read leaves no sheet names of the previous
  // one behind. The path stays shown, and OK then sends it with an empty sheet name.
  sheets_->clear();
  try {
    const sheet::Workbook book = sheet::LoadWorkbook(path);
    for (std::size_t k = 0; k < book.SheetCount(); ++k) sheets_->addItem(Q(book.Sheet(k).Name()));
    sheets_->setCurrentIndex(static_cast<int>(OfferedSheetIndex(book)));
  } catch (const std::exception&) {
    // Said when "OK" finds no sheet to read.
  }
}

void ImportWindow::ChooseClicked() {
  const std::optional<std::string> path = ui_.openFileName(
      ui::FileRequest{kImportWindowTitle, "Workbook|*.xlsx", workbook_->text().toStdString()});
  // Cancelling keeps the current path and sheet list.
  if (path && !path->empty()) SetWorkbook(*path);
}

void ImportWindow::SaveClicked() {
  // Stores what the boxes show now, including ticks that an earlier OK added for its choice. An
  // empty failure text means the map was saved.
  const std::string failure =
      SaveColumnMap(ShownMap(), folders_, ui::AskBeforeReplacingReadOnly(ui_));
  feedback_.ShowMessage(failure.empty() ? std::string(kColumnMapSaved) : failure);
}

void ImportWindow::OkClicked() {
  const ImportChoice choice = Choice();
  // The choice's ticks go into the window first and the request reads them back from there, so the
  // map that runs is the one the user sees. With "X1,Y1" chosen, for instance, the slots it
  // matches on are ticked even if the user left them clear.
  ShowMap(WithChoiceTicks(ShownMap(), choice));
  ImportRequest request{choice, ShownMap(), startRow_->text().toStdString(),
                        workbook_->text().toStdString(), sheets_->currentText().toStdString()};
  ImportRun run;
  {
    // The scope covers the run alone and ends with this block, before the callback and the
    // closing.
    ui::CommandScope scope(ui_);
    run = ImportOrSyncronize(session_, ui_, feedback_, request);
  }
  // The entries stay as they are, so that after a refusal, such as no workbook chosen, the user
  // can correct them and press OK again.
  if (!run.closeWindow) return;
  // The callback may be unset. It gets the run's result while the window is still open.
  if (finished_) finished_(run);
  close();
}

}  // namespace duvra::excel
