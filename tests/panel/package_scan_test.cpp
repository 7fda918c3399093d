// The package scan over the sewer lines' PACKAGE records.

#include "panel/package_scan.h"
#include "session/session.h"
#include "panel_network.h"
#include "ui/testing/scripted_service.h"

#include <gtest/gtest.h>

namespace duvra::panel {
namespace {

// Runs ScanPackages over a small drawing built in memory, with a scripted user interface that
// supplies key presses and message answers. Draw must come before Scan, because it makes the lines
// and sets the session's drawing pointers by hand, and Scan then takes its context from that
// session.
class PackageScanTest : public ::testing::Test {
 protected:
  // Lines of the sewer layer with the given package names ("" for a line without a record).
  void Draw(const std::vector<std::string>& packages) {
    cad::Document& document =
        testing::AddChainDrawing(session.cad, static_cast<int>(packages.size()));
    std::size_t k = 0;
    for (cad::Entity* line : document.EntitiesOfTypeAndLayer({cad::EntityTypeFromDxfName("LINE")},
                                                             &document.Layers().Item("sewer"))) {
      // k advances before the test for an empty name, so a line without a record uses up its entry
      // and later names stay on their own lines.
      const std::string& name = packages[k++];
      if (name.empty()) continue;
      cad::XData record;
      record.Append(1001, cad::Value("PACKAGE"));
      record.Append(1000, cad::Value(name));
      line->SetXData(record);
    }
    session.drawing.acadApp = &session.cad;
    session.drawing.acadDoc = &document;
    session.drawing.modelSpace = &document.ModelSpace();
    session.drawing.connected = true;
  }
  PackageScanResult Scan() {
    auto context = session.Acad(ui);
    return ScanPackages(context, "sewer");
  }

  session::Session session;
  ui::testing::ScriptedService ui;
};

TEST_F(PackageScanTest, ListsEveryPackageOnceInTheOrderOfItsFirstLine) {
  Draw({"A", "B", "A", "0", "All", "a"});
  const PackageScanResult scan = Scan();
  EXPECT_EQ(scan.outcome, command::Outcome::Done);
  EXPECT_EQ(scan.names, (std::vector<std::string>{"All", "A", "B", "0", "a"}));
  EXPECT_EQ(ui.status(), kScanStatus);
  EXPECT_EQ(ui.progressValue(), 0);
}

TEST_F(PackageScanTest, EscKeepsTheNamesFoundSoFar) {
  Draw({"A", "B", "C"});
  // The third poll comes before C is listed, which leaves A and B.
  ui.pressEscapeAtPoll(3);
  const PackageScanResult scan = Scan();
  EXPECT_EQ(scan.outcome, command::Outcome::Cancelled);
  EXPECT_EQ(scan.names, (std::vector<std::string>{"All", "A", "B"}));
  EXPECT_EQ(ui.status(), "Ready");
  EXPECT_EQ(ui.progressValue(), 0);
  EXPECT_EQ(ui.progressText(), "");
}

TEST_F(PackageScanTest, ALineWithoutAPackageEndsTheScanWithAMessage) {
  Draw({"A", "", "B"});
  ui.expectMessage("Sewer line 2 has no package record. Run Set Package first.",
                   ui::MessageAnswer::Ok);
  const PackageScanResult scan = Scan();
  EXPECT_EQ(scan.outcome, command::Outcome::Stopped);
  EXPECT_EQ(scan.names, (std::vector<std::string>{"All", "A"}));
}

}  // namespace
}  // namespace duvra::panel
