/*
 * Copies texts between an InfiltrationTable and line edits, one way in ShowTable and the other in
 * ReadBoxes. The table is held by reference and shared with the caller, so it must outlive the
 * window, as must the criteria and the service. Edits reach the table only through ReadBoxes,
 * which Save Data and Close run before they hand over to the table. Whoever changes the table
 * elsewhere has to call ShowTable, or the next ReadBoxes puts the old texts back.
 */
#include "project/qt/infiltration_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace duvra::project {

InfiltrationWindow::InfiltrationWindow(InfiltrationTable& table, model::ProjectCriteria& criteria,
                                       ui::Service& ui, model::ProgramFolders folders,
                                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      table_(table), criteria_(criteria), ui_(ui), folders_(std::move(folders)) {
  setWindowTitle(QStringLiteral("View"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("AREA(ha)"), this), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("     B"), this), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("    C"), this), 0, 2);
  for (int i = 0; i < kInfiltrationRows; ++i) {
    areaLabels_[i] = new QLabel(this);
    bBoxes_[i] = new QLineEdit(this);
    cBoxes_[i] = new QLineEdit(this);
    grid->addWidget(areaLabels_[i], i + 1, 0);
    grid->addWidget(bBoxes_[i], i + 1, 1);
    grid->addWidget(cBoxes_[i], i + 1, 2);
  }
  grid->addWidget(new QLabel(QStringLiteral("Infilt=B *Area + C                  (lit/s)"), this),
                  kInfiltrationRows + 1, 0, 1, 3);
  auto* defaults = new QPushButton(QStringLiteral("Set Defult"), this);
  auto* save = new QPushButton(QStringLiteral("Save Data"), this);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  grid->addWidget(defaults, kInfiltrationRows + 2, 0);
  grid->addWidget(save, kInfiltrationRows + 2, 1);
  grid->addWidget(close, kInfiltrationRows + 2, 2);
  connect(defaults, &QPushButton::clicked, this, [this] { SetDefaultsClicked(); });
  connect(save, &QPushButton::clicked, this, [this] { SaveDataClicked(); });
  connect(close, &QPushButton::clicked, this, [this] { CloseClicked(); });
  ShowTable();
  // Fixed only after ShowTable, because the size hint depends on the captions and on which B boxes
  // are hidden.
  setFixedSize(sizeHint());
}

void InfiltrationWindow::ShowTable() {
  for (int i = 0; i < kInfiltrationRows; ++i) {
    const InfiltrationRow& row = table_.Rows()[i];
    areaLabels_[i]->setText(QString::fromStdString(row.areaCaption));
    bBoxes_[i]->setText(QString::fromStdString(row.b));
    bBoxes_[i]->setVisible(row.bVisible);
    cBoxes_[i]->setText(QString::fromStdString(row.c));
  }
}

void InfiltrationWindow::ReadBoxes() {
  for (int i = 0; i < kInfiltrationRows; ++i) {
    // Hidden B boxes are read too; ShowTable filled them, so their rows keep their text.
    table_.Rows()[i].b = bBoxes_[i]->text().toStdString();
    table_.Rows()[i].c = cBoxes_[i]->text().toStdString();
  }
}

void InfiltrationWindow::SetDefaultsClicked() {
  // The boxes are not read first: what was typed since the last read is dropped when ShowTable
  // refills them.
  table_.SetDefaults();
  ShowTable();
  show();
}

void InfiltrationWindow::SaveDataClicked() {
  ReadBoxes();
  table_.SaveData(ui_, feedback_, folders_);
}

void InfiltrationWindow::CloseClicked() {
  ReadBoxes();
  // When StoreCoefficients returns false the window stays open with the typed texts.
  if (table_.StoreCoefficients(criteria_, feedback_)) hide();
}

}  // namespace duvra::project
