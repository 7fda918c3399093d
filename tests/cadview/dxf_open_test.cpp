// A DXF fixture opened through the window's File commands and rendered: its lines appear where
// expected; Save As writes a file that opens again with the same content.
#include "cad/application.h"
#include "cad/block.h"
#include "cadview/aci_colors.h"
#include "cadview/drawing_window.h"
#include "cadview/renderer.h"
#include "ui/testing/scripted_service.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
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

TEST(DxfOpen, FixtureRendersWhereItsLinesAre) {
  cad::Application application;
  ui::testing::ScriptedService scripted;
  DrawingWindow window(application, scripted);
  window.setDrawingFiles(dxfDrawingFiles());
  ASSERT_TRUE(window.openDrawing(fixture));
  EXPECT_EQ(application.ActiveDocument().Name(), "cross.dxf");
  EXPECT_EQ(application.Documents().Count(), 2u);

  const QImage image = renderActive(application);
  EXPECT_EQ(colorAt(image, 10, 50), aciColor(1));
  EXPECT_EQ(colorAt(image, 90, 50), aciColor(1));
  EXPECT_EQ(colorAt(image, 25, 10), aciColor(3));
  EXPECT_EQ(colorAt(image, 75, 75), backgroundColor());
  EXPECT_EQ(colorAt(image, 60, 25), backgroundColor());

  QTemporaryDir folder;
  const std::string copy = QDir(folder.path()).filePath("copy.dxf").toStdString();
  scripted.expectSaveFile(copy);
  ASSERT_TRUE(window.saveDrawingAs());
  EXPECT_EQ(application.ActiveDocument().FullName(), copy);
  ASSERT_TRUE(window.openDrawing(QString::fromStdString(copy)));
  EXPECT_EQ(application.ActiveDocument().ModelSpace().Count(), 3u);
  EXPECT_EQ(colorAt(renderActive(application), 10, 50), aciColor(1));
}

TEST(DxfOpen, RepairsGoToTheLogAndFaultsNameTheFileOnce) {
  cad::Application application;
  ui::testing::ScriptedService scripted;
  DrawingWindow window(application, scripted);
  window.setDrawingFiles(dxfDrawingFiles());
  QTemporaryDir folder;
  const std::string mended = QDir(folder.path()).filePath("mended.dxf").toStdString();
  std::ofstream(mended) << "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n340\nStandard\n"
                           " 10\n0\n 20\n0\n 11\n5\n 21\n5\n  0\nENDSEC\n  0\nEOF\n";
  ASSERT_TRUE(window.openDrawing(QString::fromStdString(mended)));
  const std::vector<std::string> log = scripted.logLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "mended.dxf was read with repairs: pointers holding no handle dropped");

  const std::string broken = QDir(folder.path()).filePath("broken.dxf").toStdString();
  std::ofstream(broken) << "  0\nSECTION\n  2\nENTITIES\n+8\n0\n";
  scripted.expectMessage("Cannot open " + broken +
                             ": line 5: expected a group code (a whole number from 0 to "
                             "1071), found \"+8\"",
                         ui::Answer::ok);
  EXPECT_FALSE(window.openDrawing(QString::fromStdString(broken)));
}

}  // namespace
}  // namespace duvra::cadview
