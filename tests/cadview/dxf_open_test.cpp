// A DXF fixture opened through the window's File commands and rendered: its lines appear where
// expected; Save As writes a file that opens again with the same content.
#include "cad/application.h"
#include "cad/block.h"
#include "cad/dxf/dxf_file.h"
#include "cadview/aci_colors.h"
#include "cadview/drawing_window.h"
#include "cadview/renderer.h"
#include "ui/testing/scripted_service.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <QTabBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>
#include "duvra_fixtures.h"

namespace duvra::cadview {
namespace {

const QString fixture = QString(DUVRA_FIXTURES) + "/cadview/cross.dxf";

QImage renderActive(cad::Application& application) {
  cad::Document& document = application.ActiveDocument();
  QImage image(200, 200, QImage::Format_ARGB32);
  QPainter painter(&image);
  Renderer renderer;
  renderer.paint(painter, document, document.ModelSpace(),
                 ViewMapping::fit({{50, 50, 0}, 100, 100, 0}, QRectF(0, 0, 200, 200)));
  return image;
}

// Drawing (x, y) in the 200-pixel image of (0,0)-(100,100).
QColor colorAt(const QImage& image, double x, double y) {
  return image.pixelColor(int(2 * x), int(200 - 2 * y));
}

// A drawing window that opens and saves DXF files.
class DxfOpen : public ::testing::Test {
 protected:
  DxfOpen() { window_.setDrawingFiles(DxfDrawingFiles()); }

  cad::Application application_;
  ui::testing::ScriptedService scripted_;
  DrawingWindow window_{application_, scripted_};
};

TEST_F(DxfOpen, FixtureRendersWhereItsLinesAre) {
  ASSERT_TRUE(window_.openDrawing(fixture));
  EXPECT_EQ(application_.ActiveDocument().Name(), "cross.dxf");
  EXPECT_EQ(application_.Documents().Count(), 2u);

  const QImage image = renderActive(application_);
  EXPECT_EQ(colorAt(image, 10, 50), AciColor(1));
  EXPECT_EQ(colorAt(image, 90, 50), AciColor(1));
  EXPECT_EQ(colorAt(image, 25, 10), AciColor(3));
  EXPECT_EQ(colorAt(image, 75, 75), BackgroundColor());
  EXPECT_EQ(colorAt(image, 60, 25), BackgroundColor());

  QTemporaryDir folder;
  const std::string copy = QDir(folder.path()).filePath("copy.dxf").toStdString();
  scripted_.expectSaveFile(copy);
  ASSERT_TRUE(window_.saveDrawingAs());
  EXPECT_EQ(application_.ActiveDocument().FullName(), copy);
  ASSERT_TRUE(window_.openDrawing(QString::fromStdString(copy)));
  EXPECT_EQ(application_.ActiveDocument().ModelSpace().Count(), 3u);
  EXPECT_EQ(colorAt(renderActive(application_), 10, 50), AciColor(1));
}

TEST_F(DxfOpen, RepairsGoToTheLogAndFaultsNameTheFileOnce) {
  QTemporaryDir folder;
  const std::string mended = QDir(folder.path()).filePath("mended.dxf").toStdString();
  std::ofstream(mended) << "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n340\nStandard\n"
                           " 10\n0\n 20\n0\n 11\n5\n 21\n5\n  0\nENDSEC\n  0\nEOF\n";
  ASSERT_TRUE(window_.openDrawing(QString::fromStdString(mended)));
  const std::vector<std::string> log = scripted_.logLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "mended.dxf was read with repairs: pointers holding no handle dropped");

  const std::string broken = QDir(folder.path()).filePath("broken.dxf").toStdString();
  std::ofstream(broken) << "  0\nSECTION\n  2\nENTITIES\n+8\n0\n";
  scripted_.expectMessage("Cannot open " + broken +
                              ": line 5: expected a group code (a whole number from 0 to "
                              "1071), found \"+8\"",
                          ui::MessageAnswer::Ok);
  EXPECT_FALSE(window_.openDrawing(QString::fromStdString(broken)));
}

// File > Save shows its progress on the bar; Esc while it writes leaves the old file byte for byte,
// no temporary file, the drawing modified, and says so. The next save writes it whole.
TEST_F(DxfOpen, SaveShowsProgressAndEscLeavesTheOldFile) {
  QTemporaryDir folder;
  const std::string path = QDir(folder.path()).filePath("plan.dxf").toStdString();
  const std::string old = "  0\r\nEOF\r\n";
  std::ofstream(path, std::ios::binary) << old;
  cad::Document& document = application_.ActiveDocument();
  document.SetFullName(path);
  for (int k = 0; k < 40'000; ++k)
    document.ModelSpace().AddLine({k * 0.5, 1.0 / (k + 1), 0}, {k * 0.5 + 3, 2.0, 0});
  const auto contents = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };

  // The window's own bar beside its status line: the values it shows, and whether it was shown.
  auto* bar = window_.findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  std::vector<int> barShown;
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
    if (bar->isVisible()) barShown.push_back(value);
  });
  window_.show();

  // A report every 4,096 lines and after each piece written, told when the run of 1,024 lines
  // that takes the piece past a megabyte is joined whole (the first at 7,168 lines): the fourth
  // comes at 8,192.
  scripted_.pressEscapeAtPoll(4);
  EXPECT_FALSE(window_.saveDrawing());
  EXPECT_EQ(barShown, (std::vector<int>{10, 17, 20, 0}));
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(contents(), old);
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
  EXPECT_TRUE(document.Modified());
  EXPECT_EQ(document.FullName(), path);
  EXPECT_EQ(scripted_.progressHistory(), (std::vector<int>{0, 10, 17, 20, 0}));
  EXPECT_EQ(scripted_.status(), "Ready");
  EXPECT_EQ(scripted_.progressText(), "");
  const std::string stopped = "Save stopped (Esc): " + path +
                              " was left as it was; the changes to plan.dxf are not saved. Save "
                              "again to keep them.";
  EXPECT_EQ(scripted_.logLines(), (std::vector<std::string>{"Cancel", stopped}));
  EXPECT_EQ(window_.statusLine(),
            "Save stopped (Esc): plan.dxf was left as it was; the drawing is not saved.");
  EXPECT_EQ(scripted_.commandDepth(), 0);

  barShown.clear();
  ASSERT_TRUE(window_.saveDrawing());
  EXPECT_EQ(std::vector<int>(barShown.end() - 3, barShown.end()), (std::vector<int>{92, 100, 0}));
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(document.Modified());
  EXPECT_EQ(contents(), dxf::WriteDxf(document));
  const std::vector<int>& shown = scripted_.progressHistory();
  EXPECT_EQ(std::vector<int>(shown.end() - 3, shown.end()), (std::vector<int>{92, 100, 0}));
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// File > Open and Reload show on the bars the share of the file come into memory, then the share
// read, then the building of the plan index its first view looks up in; Esc at the first report,
// one while the file comes in, the first and one in the middle of the read, the first after the
// read or the last (index built) leaves the drawings as they were: none added, the active one the
// same object with its changes, and the log and status line say so.
TEST_F(DxfOpen, OpenAndReloadShowProgressAndEscLeavesTheDrawingsAsTheyWere) {
  QTemporaryDir folder;
  const std::string path = QDir(folder.path()).filePath("large.dxf").toStdString();
  {
    cad::Document large("large.dxf");
    for (int k = 0; k < 100'000; ++k)  // 15 MB: come in and read in 4 MB steps
      large.ModelSpace().AddLine({k * 0.5, 1.0 / (k + 1), 0}, {k * 0.5 + 3, 2.0, 0});
    dxf::SaveDxf(large, path);
  }
  auto* bar = window_.findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  window_.show();
  ASSERT_TRUE(window_.openDrawing(QString::fromStdString(path)));
  const std::vector<int> whole = scripted_.progressHistory();
  ASSERT_GE(whole.size(), 5u);  // the reset, 0, the reports in between, 100
  EXPECT_EQ(std::vector<int>(whole.end() - 2, whole.end()), (std::vector<int>{100, 0}));
  // The read takes the bar to 85 %, the index the rest.
  EXPECT_EQ(std::count_if(whole.begin(), whole.end(), [](int shown) { return shown > 85; }), 6);
  const int reports = scripted_.pollCount();
  // The file comes into memory: at 4, 8 and 12 MB and at its end.
  constexpr int kBytesReports = 4;
  // The read: at 0, 4, 8, 12 MB and the end.
  constexpr int kReadReports = kBytesReports + 5;
  // The index: its walk at 32,768, 65,536 and 98,304 lines, two while its tree is packed, built.
  ASSERT_EQ(reports, kReadReports + 6);
  cad::Document& active = application_.ActiveDocument();
  active.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
  const std::size_t entities = active.ModelSpace().Count();

  const std::string openStopped = "Open stopped (Esc): " + path +
                                  " was not opened; the open drawings are as they were. Open it "
                                  "again to read it.";
  const std::string reloadStopped = "Reload stopped (Esc): " + path +
                                    " was not read again; large.dxf is as it was. Reload again "
                                    "to read the file.";
  for (const int stopAt : {1, 3, kBytesReports + 1, kBytesReports + 3, kReadReports + 1, reports}) {
    for (const bool reloading : {false, true}) {
      scripted_.pressEscapeAtPoll(scripted_.pollCount() + stopAt);
      if (reloading)
        scripted_.expectMessage("Discard the changes to large.dxf and reload it?",
                                ui::MessageAnswer::Yes);
      // The log's head is cut as it grows: what was logged is read after its last line so far.
      std::vector<std::string> logged = scripted_.logLines();
      if (logged.size() > 1) logged.erase(logged.begin(), logged.end() - 1);
      EXPECT_FALSE(reloading ? window_.reloadDrawing()
                             : window_.openDrawing(QString::fromStdString(path)));
      EXPECT_EQ(application_.Documents().Count(), 2u);
      EXPECT_EQ(&application_.ActiveDocument(), &active);
      EXPECT_EQ(active.ModelSpace().Count(), entities);
      EXPECT_TRUE(active.Modified());
      const std::vector<std::string> lines = scripted_.logLines();
      logged.push_back("Cancel");
      logged.push_back(reloading ? reloadStopped : openStopped);
      ASSERT_GE(lines.size(), logged.size());
      EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(logged.size()),
                                         lines.end()),
                logged);
      EXPECT_EQ(window_.statusLine(), reloading ? "Reload stopped (Esc): large.dxf is as it was."
                                                : "Open stopped (Esc): large.dxf was not opened.");
      EXPECT_EQ(scripted_.progressHistory().back(), 0);
      EXPECT_FALSE(bar->isVisible());
      EXPECT_EQ(scripted_.commandDepth(), 0);
      EXPECT_EQ(scripted_.status(), "Ready");
    }
  }
  scripted_.expectMessage("Discard the changes to large.dxf and reload it?",
                          ui::MessageAnswer::Yes);
  ASSERT_TRUE(window_.reloadDrawing());
  EXPECT_EQ(application_.ActiveDocument().ModelSpace().Count(), entities - 1);
  EXPECT_FALSE(application_.ActiveDocument().Modified());
}

// A drawing read showing model space leaves its paper space's plan index to its first look-up.
// Choosing the Layout1 tab builds it first with the progress on the bar; Esc during the build
// (its walk or the packing of its tree) leaves the tab, the space shown and both views as they
// were, and says so; the next choice shows paper space.
TEST_F(DxfOpen, SwitchToLayoutBuildsItsIndexWithProgressAndEscStaysInModelSpace) {
  QTemporaryDir folder;
  const std::string path = QDir(folder.path()).filePath("sheets.dxf").toStdString();
  {
    cad::Document sheets("sheets.dxf");
    sheets.ModelSpace().AddLine({0, 0, 0}, {10, 10, 0});
    for (int k = 0; k < 70'000; ++k)  // the index's walk reports at 32,768 and 65,536
      sheets.PaperSpace().AddLine({k * 0.5, 0, 0}, {k * 0.5 + 3, 2.0, 0});
    sheets.SetActiveSpace(1);
    dxf::SaveDxf(sheets, path);
  }
  window_.show();
  ASSERT_TRUE(window_.openDrawing(QString::fromStdString(path)));
  cad::Document& document = application_.ActiveDocument();
  ASSERT_EQ(document.ActiveSpace(), 1);
  auto* tabs = window_.findChild<QTabBar*>();
  auto* bar = window_.findChild<QProgressBar*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(tabs->currentIndex(), 0);
  std::vector<int> barShown;
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
    if (bar->isVisible()) barShown.push_back(value);
  });
  const cad::ViewState modelView = document.ModelView();
  const cad::ViewState paperView = document.PaperView();
  const std::size_t logged = scripted_.logLines().size();

  scripted_.pressEscapeAtPoll(scripted_.pollCount() + 2);
  tabs->setCurrentIndex(1);
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(document.ActiveSpace(), 1);
  EXPECT_EQ(document.ModelView(), modelView);
  EXPECT_EQ(document.PaperView(), paperView);
  EXPECT_FALSE(document.IndexBuilt(document.PaperSpace()));
  const std::vector<std::string> lines = scripted_.logLines();
  EXPECT_EQ(std::vector<std::string>(lines.begin() + logged, lines.end()),
            (std::vector<std::string>{"Cancel",
                                      "Switch to Layout1 stopped (Esc): the drawing still shows "
                                      "Model. Click the Layout1 tab again to show it."}));
  EXPECT_EQ(window_.statusLine(), "Switch to Layout1 stopped (Esc): Model is shown.");
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(scripted_.progressHistory().back(), 0);
  EXPECT_EQ(scripted_.commandDepth(), 0);
  EXPECT_EQ(scripted_.status(), "Ready");
  EXPECT_EQ(barShown, (std::vector<int>{16, 32, 0}));

  // Esc at the first report while the tree is packed, after the walk: the same.
  barShown.clear();
  scripted_.pressEscapeAtPoll(scripted_.pollCount() + 3);
  tabs->setCurrentIndex(1);
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(document.ActiveSpace(), 1);
  EXPECT_FALSE(document.IndexBuilt(document.PaperSpace()));
  EXPECT_EQ(window_.statusLine(), "Switch to Layout1 stopped (Esc): Model is shown.");
  EXPECT_EQ(scripted_.commandDepth(), 0);
  EXPECT_EQ(barShown, (std::vector<int>{16, 32, 68, 0}));

  barShown.clear();
  const int polls = scripted_.pollCount();
  tabs->setCurrentIndex(1);
  EXPECT_EQ(document.ActiveSpace(), 0);
  EXPECT_EQ(window_.statusLine(), "");
  EXPECT_TRUE(document.IndexBuilt(document.PaperSpace()));
  // The paper walk's two reports, two while its tree is packed (the second at 99 % as the end),
  // its end, and model space's index (built at the open).
  EXPECT_EQ(scripted_.pollCount(), polls + 6);
  EXPECT_EQ(barShown, (std::vector<int>{16, 32, 68, 99, 100, 0}));
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(document.QueryBox(document.PaperSpace(), {-1e6, -1e6, 1e6, 1e6}).size(),
            document.PaperSpace().Count());
  // Back and forth again: the indexes are built, nothing to wait for.
  tabs->setCurrentIndex(0);
  tabs->setCurrentIndex(1);
  EXPECT_EQ(scripted_.pollCount(), polls + 6);
  EXPECT_EQ(document.ActiveSpace(), 0);
}

}  // namespace
}  // namespace duvra::cadview
