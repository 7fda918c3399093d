// The table-format editor in the profile designer's window: "Config" shows it, its buttons do
// what their captions say on the settings file in use and on the drawing's profile blocks.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "panel/panel_network.h"
#include "panel_test_support/panel_button_fixture.h"
#include "profile/designer/qt/designer_window.h"
#include "profile/output/qt/table_format_panel.h"
#include "support/numbers.h"

namespace duvra::profile::designer {
namespace {

namespace fs = std::filesystem;
using panel::Control;

class TableFormatWindowTest : public panel::testing::PanelButtonFixture {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("duvra-format-window-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
    settingsFile = folder / "duvra.cfg";
  }
  void TearDown() override {
    if (window_ != nullptr && window_->isVisible()) {
      ui.expectMessage(" Setdata to Plan", ui::MessageAnswer::No);
      window_->close();
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // A chain of lines, loaded and solved, then View; the table-format panel of its window.
  output::TableFormatPanel* OpenEditor() {
    panel::testing::AddChainDrawing(session.cad, 6);
    Start();
    panel::testing::SetDesignCriteria(session.cad.ActiveDocument());
    Click(Control::GetData);
    Click(Control::Solve);
    session.panel.settingsPath = settingsFile.string();
    Click(Control::View);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<DesignerWindow*>(w); d != nullptr && d->isVisible()) window_ = d;
    }
    if (window_ == nullptr) return nullptr;
    return window_->findChild<output::TableFormatPanel*>();
  }

  QPushButton* ConfigButton() const { return window_->button("Config"); }

  std::vector<char> FileBytes() const {
    std::ifstream file(settingsFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  fs::path folder;
  fs::path settingsFile;
  DesignerWindow* window_ = nullptr;
};

TEST_F(TableFormatWindowTest, ConfigShowsTheEditorAndItsButtonsWork) {
  output::TableFormatPanel* format = OpenEditor();
  ASSERT_NE(format, nullptr);
  EXPECT_FALSE(format->isVisible());
  QPushButton* config = ConfigButton();
  ASSERT_NE(config, nullptr);
  config->click();
  ASSERT_TRUE(format->isVisible());
  EXPECT_EQ(window_->designer().state.profileType, 2);
  EXPECT_EQ(format->rowList()->count(), 25);
  EXPECT_EQ(format->rowList()->item(0)->text(), "Viewbox");
  EXPECT_EQ(format->rowList()->item(24)->text(), "Other");
  EXPECT_TRUE(format->box(0)->isVisible());
  EXPECT_TRUE(format->box(1)->isVisible());
  EXPECT_FALSE(format->box(2)->isVisible());
  EXPECT_FALSE(format->middle()->isVisible());
  EXPECT_TRUE(format->viewBoxPreview()->isVisible());

  // Every caption fits its control.
  for (const char* caption :
       {"Apply", "Load", "Save", "Set Defult", "Close", "Set Block", "Del Block"}) {
    QPushButton* b = format->button(caption);
    ASSERT_NE(b, nullptr) << caption;
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(caption)) << caption;
  }
  for (int i = 0; i < output::TableFormatEditor::kBoxCount; ++i) {
    QLabel* label = format->boxLabel(i);
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
        << label->text().toStdString();
  }

  // A row: its boxes; typing a colour and Enter applies it into the file and redraws.
  format->rowList()->setCurrentRow(2);
  EXPECT_TRUE(format->box(8)->isVisible());
  EXPECT_TRUE(format->middle()->isVisible());
  // With every box of a row shown, each caption still shows whole: the window widens for them.
  QApplication::processEvents();
  for (int i = 0; i < output::TableFormatEditor::kBoxCount; ++i) {
    QLabel* label = format->boxLabel(i);
    if (!label->isVisible()) continue;
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
        << label->text().toStdString();
  }
  EXPECT_EQ(format->box(1)->text(), "3");
  const int passes = window_->designer().PassCount();
  format->box(1)->setFocus();
  format->box(1)->selectAll();
  QTest::keyClicks(format->box(1), "6");
  QTest::keyClick(format->box(1), Qt::Key_Return);
  EXPECT_EQ(session.settings.styleRows[2].colour, 6.0f);
  EXPECT_GT(window_->designer().PassCount(), passes);
  EXPECT_EQ(format->rowPreview()->fill(), 6);
  const std::vector<char> bytes = FileBytes();
  ASSERT_GE(bytes.size(), 3u * 128u);
  float colour = 0;
  std::memcpy(&colour, bytes.data() + 2 * 128 + 44, 4);
  EXPECT_EQ(colour, 6.0f);

  // "Unvisiable" disables the boxes but the colour box.
  format->hiddenOption()->click();
  EXPECT_FALSE(format->box(2)->isEnabled());
  EXPECT_TRUE(format->box(1)->isEnabled());
  EXPECT_EQ(session.settings.styleRows[2].visible.Text(), "N");
  format->visibleOption()->click();

  // Set Block defines the profile blocks in the drawing; Del Block deletes eight of them.
  cad::Document& doc = *session.drawing.acadDoc;
  format->button("Set Block")->click();
  EXPECT_NE(doc.Blocks().Find("TEXT1"), nullptr);
  EXPECT_NE(doc.Blocks().Find("KEYPLAN"), nullptr);
  format->button("Del Block")->click();
  EXPECT_EQ(doc.Blocks().Find("TEXT1"), nullptr);
  EXPECT_NE(doc.Blocks().Find("NORTH"), nullptr);

  // Save under the file in use, refused: nothing changes.
  const std::vector<char> before = FileBytes();
  ui.expectSaveFile(settingsFile.string()).expectMessage(" Overwrite ?", ui::MessageAnswer::No);
  format->button("Save")->click();
  EXPECT_EQ(FileBytes(), before);

  // Close writes the whole format and hides the editor; "Config" shows it again.
  format->button("Close")->click();
  EXPECT_FALSE(format->isVisible());
  EXPECT_EQ(FileBytes().size(), 60u * 128u);
  config->click();
  EXPECT_TRUE(format->isVisible());
  config->click();
  EXPECT_FALSE(format->isVisible());
}

// The row-colour preview takes the keys once clicked, with its own table heights, and a drag on
// it pans the profile.
TEST_F(TableFormatWindowTest, TheRowColourPreviewCarriesTheOlderKeysAndMouse) {
  output::TableFormatPanel* format = OpenEditor();
  ASSERT_NE(format, nullptr);
  ConfigButton()->click();
  output::ColourPreview* preview = format->rowPreview();
  ASSERT_TRUE(preview->isVisible());
  DesignerState& s = window_->designer().state;
  const double panX = s.panX;
  const double ppu = window_->view()->PixelsPerUnit();
  QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  QTest::mouseRelease(preview, Qt::LeftButton, Qt::NoModifier, QPoint(22, 2));
  EXPECT_NEAR(s.panX, panX - 20 / ppu, 1e-9);
  EXPECT_EQ(format->rowList()->currentRow(), 0) << "the click still picks the view box";
  s.tableStep = 3;
  QTest::keyClick(preview, Qt::Key_H, Qt::AltModifier);
  EXPECT_EQ(s.tableStep, 4);
  QTest::keyClick(preview, Qt::Key_H, Qt::AltModifier);
  EXPECT_EQ(s.tableStep, -1) << "the preview's table height runs to 4";
  QTest::keyClick(preview, Qt::Key_6);
  EXPECT_EQ(window_->stepValue()->text(), "6");
}

TEST_F(TableFormatWindowTest, ConfigDoesNothingWhileTheSheetFrameIsOpen) {
  output::TableFormatPanel* format = OpenEditor();
  ASSERT_NE(format, nullptr);
  QPushButton* sheet = window_->button("Sheet");
  ASSERT_NE(sheet, nullptr);
  if (!window_->sheets().frameShown) sheet->click();
  ASSERT_TRUE(window_->sheets().frameShown);
  ConfigButton()->click();
  EXPECT_FALSE(format->isVisible());
  sheet->click();  // closes the sheet frame
  ConfigButton()->click();
  EXPECT_TRUE(format->isVisible());
  sheet->click();  // the sheet frame stays shut while the editor is shown
  EXPECT_FALSE(window_->sheets().frameShown);
}

// The row list stays open while the boxes change: a row picked fills the boxes, and a colour
// typed into one is applied when the user goes on to pick the next row with the mouse.
TEST_F(TableFormatWindowTest, TheRowListStaysOpenWhileTheBoxesChange) {
  output::TableFormatPanel* format = OpenEditor();
  ASSERT_NE(format, nullptr);
  window_->resize(1400, 900);
  window_->show();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  ConfigButton()->click();
  ASSERT_TRUE(format->isVisible());
  QListWidget* list = format->rowList();
  auto pick = [&](int row) {
    const QRect place = list->visualItemRect(list->item(row));
    ASSERT_TRUE(list->viewport()->rect().contains(place.center())) << row;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
  };
  pick(2);
  EXPECT_EQ(list->currentRow(), 2);
  EXPECT_TRUE(list->isEnabled()) << "filling the boxes of a picked row";
  const float colourOfRow3 = session.settings.styleRows[3].colour;
  format->box(1)->setFocus();
  format->box(1)->selectAll();
  QTest::keyClicks(format->box(1), "5");
  EXPECT_TRUE(list->isEnabled()) << "typing into a box";
  pick(3);
  EXPECT_EQ(list->currentRow(), 3);
  EXPECT_EQ(session.settings.styleRows[2].colour, 5.0f) << "the typed colour was lost";
  EXPECT_EQ(session.settings.styleRows[3].colour, colourOfRow3);
  EXPECT_EQ(format->box(1)->text().toStdString(),
            support::NumberText(static_cast<double>(colourOfRow3)));
  EXPECT_TRUE(list->isEnabled());
}

}  // namespace
}  // namespace duvra::profile::designer
