// The sample town solved as a user clicks it on the panel, then every profile sheet written into
// one DXF file from the designer: the file is read by an independent DXF library (python3-ezdxf)
// with a clean audit and every record, and printed by LibreCAD's dxf2pdf where it is installed.

#include <QAbstractButton>
#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acad/diameter_table.h"
#include "cad/dxf/disk_file.h"
#include "cad/dxf/dxf_file.h"
#include "command_test_support/independent_readers.h"
#include "command_test_support/town_road.h"
#include "panel/controls.h"
#include "panel/qt/main_window.h"
#include "profile/designer/qt/designer_window.h"
#include "profile/output/dxf_output.h"
#include "session/session.h"
#include "ui/service_feedback.h"
#include "ui/testing/default_service.h"

namespace duvra::profile::output {
namespace {

namespace fs = std::filesystem;
using panel::Control;

// The output of a command, or empty when it could not run.
std::string Output(const std::string& command) {
  // Stays empty if the shell cannot be started. The command's exit status is dropped, so callers
  // judge by the text or by the file the command leaves.
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

using duvra::testing::EzdxfAvailable;

// Records of each entity type in our own file.
std::map<std::string, int> OwnCounts(const std::string& text) {
  // Walks the group codes of the file as this program writes them: code 0 as " 0 " and a line end,
  // with the record type on the next line. The blank before the 0 keeps codes such as 10 or 20
  // from matching.
  std::map<std::string, int> counts;
  std::size_t at = 0;
  while ((at = text.find(" 0 \r\n", at)) != std::string::npos) {
    // Skips the five characters of the match. In " 0 \r\nLINE\r\n" the type then runs from here to
    // the next line end, giving "LINE". Section marks and other records are read too but not
    // counted.
    at += 5;
    const std::size_t end = text.find("\r\n", at);
    const std::string type = text.substr(at, end - at);
    if (type == "LINE" || type == "TEXT") ++counts[type];
  }
  return counts;
}

TEST(SampleTownDxf, EverySheetInOneFileReadsCleanlyInOtherPrograms) {
  const fs::path folder =
      fs::temp_directory_path() / ("duvra-town-dxf-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  session::Session session;
  ui::testing::DefaultService ui;
  session.panel.settingsPath = (folder / "duvra.cfg").string();
  session.cad.Documents().Adopt(
      dxf::LoadDxf((fs::path(DUVRA_SAMPLES) / "town.dxf").string()).document);
  const fs::path file = folder / "town-profiles.dxf";
  {
    // The windows live in this inner scope, so they are gone before the file is read and the
    // readers are started.
    panel::MainWindow window(session, ui);
    project::testing::RunTownRoadToSolve(
        [&](Control step) { window.panel().controller().Run(step); }, session, ui);
    // A failed ASSERT in the helper only leaves the helper, so the test has to ask for it here
    // before it goes on with an unsolved town.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    window.panel().button(Control::View)->click();
    designer::DesignerWindow* designer = nullptr;
    // The click gives back no window, so the designer is looked up among the application's
    // top-level widgets; hidden ones are passed over.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<designer::DesignerWindow*>(w); d != nullptr && d->isVisible()) {
        designer = d;
      }
    }
    ASSERT_NE(designer, nullptr);
    // With a single sheet the test would say nothing about several sheets sharing one file.
    ASSERT_GT(session.engine.sheetCount, 1);

    ui.fileName = file.string();
    // Cleared so that the check after the export sees only messages the export itself caused.
    ui.messages.clear();
    ui::ServiceFeedback feedback(ui);
    ASSERT_TRUE(WriteAllSheetsDxf(designer->designer(), ui, feedback).IsDone()) << ui.Said();
    // The dialog starts in the drawing's folder.
    EXPECT_EQ(ui.suggested, (fs::path(DUVRA_SAMPLES) / "DXF-To").string());
    EXPECT_TRUE(ui.messages.empty()) << ui.Said();
    // Set before closing, so that a question asked on the way out is answered with No.
    ui.answer = ui::MessageAnswer::No;
    designer->close();
  }
  const std::string text = dxf::ReadRegularFile(file.string());
  const std::map<std::string, int> own = OwnCounts(text);
  // These floors keep the comparison below meaningful: two readers could also agree on a nearly
  // empty file.
  EXPECT_GT(own.at("LINE"), 1000);
  EXPECT_GT(own.at("TEXT"), 500);

  bool checked = false;
  if (duvra::testing::ReaderAvailable(EzdxfAvailable(), "python3-ezdxf")) {
    checked = true;
    // The path reaches the script as its first argument. Error output is merged into the text, so
    // a failed import or an unreadable file shows up in the comparison instead of passing unseen.
    const std::string read = Output(
        "/usr/bin/python3 -c \"import ezdxf, sys, collections\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "a = d.audit()\n"
        "print('errors', len(a.errors))\n"
        "c = collections.Counter(e.dxftype() for e in d.modelspace())\n"
        "print('LINE', c['LINE'], 'TEXT', c['TEXT'], 'other', sum(c.values()) - c['LINE'] - "
        "c['TEXT'])\" '" +
        file.string() + "' 2>&1");
    EXPECT_EQ(read, "errors 0\nLINE " + std::to_string(own.at("LINE")) + " TEXT " +
                        std::to_string(own.at("TEXT")) + " other 0\n");
  }
  if (duvra::testing::ReaderAvailable(duvra::testing::LibreCadAvailable(), "LibreCAD")) {
    checked = true;
    const fs::path pdf = folder / "town-profiles.pdf";
    // The offscreen platform lets LibreCAD run without a display, and the timeout ends it after
    // 120 seconds. Its output is thrown away; the PDF is the only sign of success.
    Output("QT_QPA_PLATFORM=offscreen timeout 120 /usr/bin/librecad dxf2pdf -o '" + pdf.string() +
           "' '" + file.string() + "' >/dev/null 2>&1");
    EXPECT_TRUE(fs::exists(pdf)) << "dxf2pdf printed nothing";
    // EXPECT does not stop the test, and file_size would throw for a missing file, so existence is
    // asked again.
    if (fs::exists(pdf)) {
      EXPECT_GT(fs::file_size(pdf), 1000u);
      EXPECT_EQ(dxf::ReadRegularFile(pdf.string()).substr(0, 5), "%PDF-");
    }
  }
  // Has to come before GTEST_SKIP, which returns from the test.
  fs::remove_all(folder);
  if (!checked) GTEST_SKIP() << "neither python3-ezdxf nor LibreCAD is installed";
}

}  // namespace
}  // namespace duvra::profile::output
