// Profile DXF files written from the designer on a solved network: the file step's answers, one
// sheet, every sheet 800 units apart, an empty sheet list, and files that cannot be written.

#include "profile/output/dxf_output.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cad/dxf/disk_file.h"
#include "profile/designer/designer_fixture.h"
#include "support/numbers.h"
#include "ui/service_feedback.h"
#include "ui/testing/scripted_service.h"

namespace duvra::profile::output {
namespace {

namespace fs = std::filesystem;
using command::MessageAnswer;
using ui::testing::ScriptedService;

// Runs the one-sheet and all-sheets commands against a scripted service and compares the files on
// disk with text built in the tests. The fixture also draws single sheets straight through
// DxfOutputFile; their records, joined between kHeader and kTrailer, are the contents expected of
// an all-sheets file. Entities cuts off what stands before the entities section, so those
// comparisons do not depend on it. Dialog and message answers are queued on the service before a
// command runs. The commands of a test share one designer, whose plot mode, pass count and current
// sheet are checked afterwards.
const std::string kHeader = " 0 \r\nSECTION\r\n 2 \r\nENTITIES\r\n";
const std::string kTrailer = " 0 \r\nENDSEC\r\n 0 \r\nEOF\r\n";

// Splits at CR LF and drops the separators; a bare LF stays inside its line. Text after the last
// CR LF is reported as a failure and left out. Group codes and values alternate, so even indices
// hold codes and odd ones their values.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a line without CR LF";
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string Read(const fs::path& path) { return dxf::ReadRegularFile(path.string()); }

// The file from its entities section on: the header and tables sections stand before it.
std::string Entities(const std::string& text) {
  // A file may start with the entities section itself (at == 0); otherwise it must open with a
  // HEADER section. Without any entities section the result is empty, because substr(npos) would
  // throw.
  const std::size_t at = text.find(kHeader);
  EXPECT_NE(at, std::string::npos) << "an entities section";
  EXPECT_TRUE(at == 0 || text.starts_with(" 0 \r\nSECTION\r\n 2 \r\nHEADER\r\n"));
  return at == std::string::npos ? std::string() : text.substr(at);
}

// The temporary stream closes at the end of the statement, so the text is on disk before a command
// looks at the file.
void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

class DxfOutputTest : public designer::testing::SolvedBranchTest {
 protected:
  DxfOutputTest() : SolvedBranchTest("dxf") {}

  // The records of sheet `index` drawn alone with the origin at (0, y).
  std::string SheetRecords(int index, double y) {
    // Each call replaces the same file and leaves sheet `index` current in the designer. The
    // origin has to be set before the sheet is drawn, and the inner block ends the writer's life
    // before the file is read back.
    const fs::path path = folder / "one-sheet.dxf";
    {
      DxfOutputFile file(path.string());
      designer.ChooseSheet(index);
      file.Stream().originY = y;
      DrawCurrentSheet(designer, file);
      file.Finish();
    }
    const std::string text = Entities(Read(path));
    EXPECT_TRUE(text.starts_with(kHeader) && text.ends_with(kTrailer));
    // Takes off the 29 bytes of kHeader and the 23 of kTrailer, so that the records of several
    // sheets can be joined under one header.
    return text.substr(kHeader.size(), text.size() - kHeader.size() - kTrailer.size());
  }
};

// The Save dialog of both DXF commands starts in the folder of the drawing, where the program
// writes its other files; without a saved drawing it proposes the name alone.
TEST_F(DxfOutputTest, TheDialogStartsInTheDrawingsFolder) {
  SolveAndOpen();
  const fs::path drawingFolder = folder / "drawings";
  cad::Document& saved = session.cad.Documents().Add();
  saved.SetFullName((drawingFolder / "town.dxf").string());
  cad::Document& neverSaved = session.cad.Documents().Add();
  struct Case {
    cad::Document* drawing;
    std::string proposed;
  };
  const Case cases[] = {
      {&saved, (drawingFolder / "DXF-To").string()},
      {&neverSaved, "DXF-To"},
      {nullptr, "DXF-To"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proposed);
    session.drawing.acadDoc = c.drawing;
    ScriptedService ui;
    ui::ServiceFeedback said(ui);
    // Two rounds, because each of the two commands below uses up one cancelled dialog and one
    // message.
    for (int k = 0; k < 2; ++k) {
      ui.expectSaveFile(std::nullopt);
      ui.expectMessage(kDialogCancelled, MessageAnswer::Ok);
    }
    EXPECT_FALSE(WriteSheetDxf(designer, ui, said).IsDone());
    EXPECT_FALSE(WriteAllSheetsDxf(designer, ui, said).IsDone());
    EXPECT_EQ(ui.proposedFileNames(), std::vector<std::string>(2, c.proposed));
  }
  session.drawing.acadDoc = nullptr;
}

TEST_F(DxfOutputTest, TheFileStepsAnswersDecideWhatIsWritten) {
  SolveAndOpen();
  enum class Command { Sheet, AllSheets };
  struct Case {
    const char* name;
    Command command;
    // No value means the dialog was cancelled, which brings a message; an empty string is a dialog
    // closed with an empty name, which ends without one.
    std::optional<std::string> chosen;  // relative to the folder
    bool exists;
    MessageAnswer overwrite;
    std::vector<std::string> messages;
    bool written;
  };
  const std::string cancelled = kDialogCancelled;
  const Case cases[] = {
      {"cancelled", Command::Sheet, std::nullopt, false, MessageAnswer::No, {cancelled}, false},
      {"cancelled", Command::AllSheets, std::nullopt, false, MessageAnswer::No, {cancelled}, false},
      {"no name", Command::Sheet, "", false, MessageAnswer::No, {}, false},
      {"declined", Command::Sheet, "old.dxf", true, MessageAnswer::No, {" Overwrite ?"}, false},
      {"declined", Command::AllSheets, "old.dxf", true, MessageAnswer::No, {" Overwrite ?"}, false},
      {"replaced", Command::Sheet, "old.dxf", true, MessageAnswer::Yes, {" Overwrite ?"}, true},
      {"replaced", Command::AllSheets, "old.dxf", true, MessageAnswer::Yes, {" Overwrite ?"}, true},
      {"new", Command::Sheet, "new.dxf", false, MessageAnswer::No, {}, true},
      {"new", Command::AllSheets, "new.dxf", false, MessageAnswer::No, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.command == Command::Sheet ? " (sheet)" : " (all)"));
    // An earlier case may have left either file behind; remove does not mind a missing one.
    fs::remove(folder / "old.dxf");
    fs::remove(folder / "new.dxf");
    // An empty name must stay an empty path: folder / "" would name the folder itself.
    const fs::path target = c.chosen && !c.chosen->empty() ? folder / *c.chosen : fs::path();
    if (c.exists) Write(target, "old contents");
    ScriptedService ui;
    ui::ServiceFeedback said(ui);
    ui.expectSaveFile(c.chosen ? std::optional<std::string>(target.string()) : std::nullopt);
    if (c.exists) ui.expectMessage(" Overwrite ?", c.overwrite);
    if (c.chosen == std::nullopt) ui.expectMessage(cancelled, ui::MessageAnswer::Ok);
    const int passes = designer.PassCount();
    const command::Outcome outcome = c.command == Command::Sheet
                                         ? WriteSheetDxf(designer, ui, said)
                                         : WriteAllSheetsDxf(designer, ui, said);
    EXPECT_EQ(ui.messages(), c.messages);
    EXPECT_EQ(outcome.IsDone(), c.written);
    EXPECT_EQ(designer.CurrentPlotMode(), render::PlotMode::Screen);
    if (!c.written) {
      EXPECT_EQ(outcome, command::Outcome::Stopped);
      // Stopped also stands for a failed write, where the reason holds the message; an empty
      // reason marks the user's own choice.
      EXPECT_EQ(outcome.Reason(), "") << "the user chose no file: no failure to tell";
      EXPECT_EQ(designer.PassCount(), passes) << "no sheet is drawn";
      if (c.exists) {
        EXPECT_EQ(Read(target), "old contents");
      }
      EXPECT_FALSE(fs::exists(folder / "new.dxf"));
      continue;
    }
    const std::string text = Entities(Read(target));
    EXPECT_TRUE(text.starts_with(kHeader));
    EXPECT_TRUE(text.ends_with(kTrailer));
    // A file without sheets has 8 lines, so more than 100 shows that records were drawn.
    EXPECT_GT(Lines(text).size(), 100u) << "the sheet's records";
    // The log says what the file holds.
    const std::size_t sheets = c.command == Command::Sheet ? 1 : designer.SheetList().size();
    EXPECT_EQ(ui.logLines().back(), "Profile DXF: " + std::to_string(sheets) +
                                        (sheets == 1 ? " sheet" : " sheets") + " written to " +
                                        target.string());
    // Nothing is left beside the file.
    for (const auto& entry : fs::directory_iterator(folder)) {
      EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp~")) << entry.path();
    }
  }
}

TEST_F(DxfOutputTest, EverySheetLiesEightHundredUnitsAboveTheOneBefore) {
  BuildAndSolve(50);
  ASSERT_TRUE(designer.Open());
  const int sheets = static_cast<int>(designer.SheetList().size());
  ASSERT_GE(sheets, 3) << "a network long enough for three sheets";

  std::string expected = kHeader;
  for (int k = 0; k < sheets; ++k) {
    const std::string alone = SheetRecords(k, 0);
    // Sheet 0 goes to 800, sheet 1 to 1600, sheet 2 to 2400; no sheet of the joined file lies at
    // 0.
    const std::string placed = SheetRecords(k, 800.0 * (k + 1));
    expected += placed;
    // The placed sheet differs from the sheet alone in its y values only, by 800 (k + 1).
    const std::vector<std::string> a = Lines(alone);
    const std::vector<std::string> b = Lines(placed);
    ASSERT_EQ(a.size(), b.size());
    int moved = 0;
    // Steps over the values, with the group code one line before each. Codes 20 and 21 are the y
    // values of a DXF entity's first and second point: for k = 1 a y of 12.5 becomes 1612.5.
    // Anything else, x values and layers included, must match as text.
    for (std::size_t i = 1; i < a.size(); i += 2) {
      const std::string code = a[i - 1];
      if (code == " 20 " || code == " 21 ") {
        EXPECT_NEAR(support::Val(b[i]) - support::Val(a[i]), 800.0 * (k + 1), 1e-3) << a[i];
        ++moved;
      } else {
        EXPECT_EQ(a[i], b[i]) << "group" << code;
      }
    }
    // Keeps the loop from passing on a sheet that has hardly any y values to compare.
    EXPECT_GT(moved, 10);
  }
  expected += kTrailer;

  // The second file shows that the offset is not carried over between commands: with three sheets
  // it would otherwise start at 3200.
  for (const char* name : {"all.dxf", "again.dxf"}) {
    ScriptedService ui;
    ui::ServiceFeedback said(ui);
    ui.expectSaveFile((folder / name).string());
    ASSERT_TRUE(WriteAllSheetsDxf(designer, ui, said).IsDone());
    // Every sheet once, in list order; a second file starts again at 800.
    EXPECT_EQ(Entities(Read(folder / name)), expected) << name;
    EXPECT_EQ(designer.state.currentSheet, sheets - 1) << "the last sheet stays current";
    EXPECT_EQ(designer.CurrentPlotMode(), render::PlotMode::Screen);
  }
}

// The bar shows the share of the sheets written, never falling back while the command runs, and
// is back at 0 at its end. Esc ends the sheet being drawn; as it stays pressed, every later sheet
// ends at its first poll too, and the file is still completed.
TEST_F(DxfOutputTest, EverySheetsFileShowsTheSheetsDoneAndAnswersEsc) {
  BuildAndSolve(50);
  ASSERT_TRUE(designer.Open());
  const int sheets = static_cast<int>(designer.SheetList().size());
  ASSERT_GE(sheets, 3);
  // Drops what building and opening reported, so that the values below come from the command
  // alone.
  feedback.progressValues.clear();
  ScriptedService ui;
  ui::ServiceFeedback said(ui);
  ui.expectSaveFile((folder / "all.dxf").string());
  ASSERT_TRUE(WriteAllSheetsDxf(designer, ui, said).IsDone());
  const std::vector<int>& bar = feedback.progressValues;
  ASSERT_GE(bar.size(), 3u);
  // The last value is left out because it is the fall back to 0: in 0, 33, 66, 100, 0 the first
  // four are sorted.
  EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end() - 1)) << "the bar only moves up";
  EXPECT_EQ(bar[bar.size() - 2], 100);
  EXPECT_EQ(bar.back(), 0);

  feedback.pollCount = 0;
  // Zero polls are allowed before Esc counts as pressed, and it stays so for the rest of the test.
  // The command still ends as done, with a file that holds no records.
  feedback.cancelAfterPolls = 0;
  ui.expectSaveFile((folder / "cancelled.dxf").string());
  ASSERT_TRUE(WriteAllSheetsDxf(designer, ui, said).IsDone());
  EXPECT_EQ(Entities(Read(folder / "cancelled.dxf")), kHeader + kTrailer);
  // A sheet takes one pass to show and one to draw, so three sheets may poll six times at most.
  EXPECT_LE(feedback.pollCount, 2 * sheets)
      << "each sheet, shown and drawn, ends at its first poll";
  EXPECT_EQ(feedback.progressValues.back(), 0);
  EXPECT_EQ(feedback.LastStatus(), "Ready");
}

TEST_F(DxfOutputTest, AnEmptySheetListGivesTheHeaderAndTheTrailer) {
  designer::Designer unopened(session, feedback, model::ProgramFolders{folder, folder});
  ASSERT_TRUE(unopened.SheetList().empty());
  ScriptedService ui;
  ui::ServiceFeedback said(ui);
  ui.expectSaveFile((folder / "empty.dxf").string());
  ASSERT_TRUE(WriteAllSheetsDxf(unopened, ui, said).IsDone());
  const std::string text = Read(folder / "empty.dxf");
  // Compares the whole file, not just its entities: with no sheets nothing may stand before
  // kHeader.
  EXPECT_EQ(text, kHeader + kTrailer);
  EXPECT_EQ(Lines(text).size(), 8u);
}

TEST_F(DxfOutputTest, AFileThatCannotBeWrittenIsNamedOnceAndTheOldFileStays) {
  SolveAndOpen();
  // A folder that does not exist: nothing is drawn.
  {
    const fs::path target = folder / "missing" / "p.dxf";
    ScriptedService ui;
    ui::ServiceFeedback said(ui);
    ui.expectSaveFile(target.string());
    ui.expectMessage(target.string() + ": cannot be written (No such file or directory)",
                     ui::MessageAnswer::Ok);
    const int passes = designer.PassCount();
    const command::Outcome outcome = WriteSheetDxf(designer, ui, said);
    EXPECT_EQ(outcome, command::Outcome::Stopped);
    EXPECT_EQ(outcome.Reason(),
              target.string() + ": cannot be written (No such file or directory)");
    // An unchanged count means the target is tried before the first sheet is drawn.
    EXPECT_EQ(designer.PassCount(), passes);
    EXPECT_FALSE(fs::exists(target));
  }
  // The disk fills up while the sheets are written: the old file stays whole.
  {
    const fs::path target = folder / "full.dxf";
    Write(target, "old contents");
    ScriptedService ui;
    ui::ServiceFeedback said(ui);
    ui.expectSaveFile(target.string());
    ui.expectMessage(" Overwrite ?", MessageAnswer::Yes);
    ui.expectMessage(target.string() + ": writing failed (File too large)", ui::MessageAnswer::Ok);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // A write past the size limit raises SIGXFSZ, which by default ends the process. Ignored, it
    // lets the write fail with EFBIG, the "File too large" of the expected message.
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    // Copies the old limits so that the hard one stays as it was; the soft limit can then be
    // raised again without privileges. Header and trailer alone take 52 of the 64 bytes, so the
    // records cannot fit.
    struct rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit applies to the whole process, test reports included, so it is lifted right after
    // the command and before the checks.
    const command::Outcome outcome = WriteAllSheetsDxf(designer, ui, said);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
    EXPECT_FALSE(outcome.IsDone());
    EXPECT_EQ(outcome.Reason(), target.string() + ": writing failed (File too large)");
    EXPECT_EQ(Read(target), "old contents");
    EXPECT_EQ(designer.CurrentPlotMode(), render::PlotMode::Screen);
    for (const auto& entry : fs::directory_iterator(folder)) {
      EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp~")) << entry.path();
    }
    EXPECT_NE(ui.logText().find(target.string() + ": writing failed"), std::string::npos);
  }
}

}  // namespace
}  // namespace duvra::profile::output
