// The project text file and the coordinate file, compared byte for byte with files written by
// hand from their layout.

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "catalogue/project_defaults.h"
#include "catalogue/project_file.h"
#include "ui/service_feedback.h"
#include "ui/testing/scripted_service.h"
#include "duvra_fixtures.h"

namespace duvra::catalogue {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the \r\n line ends as they are in the file. A file that cannot be opened reads
// as an empty string.
std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder for one test, removed at its end.
struct Folder {
  // Clears what an interrupted run may have left before making the folder. Tests need different
  // names, because two that share one would delete each other's files when run at the same time.
  explicit Folder(const std::string& name) : path(fs::temp_directory_path() / name) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  // The folder as the writer takes it: with its trailing separator.
  std::string Prefix() const { return path.string() + "/"; }
  fs::path path;
};

// Three solved lines of 200 and 300 mm, the criteria of a project that was loaded and edited.
struct Project {
  model::NetworkTables network;
  model::ProjectCriteria criteria;
  model::SettingsTables settings;
  model::PanelState panel;

  // The reset has to come first: it empties the project name and puts defaults in other criteria,
  // so it would undo edits made before it.
  Project() {
    ResetProjectDefaults(criteria, settings, network);
    criteria.projectName = "Riverside Estate";
    // The accented letter takes two bytes in UTF-8 here, while the file is expected to hold the
    // single byte FC.
    criteria.designerName = "J. M\u00fcller";
    criteria.projectDate = "12/12/2026";
    criteria.titleLine5 = "Stage 1";
    criteria.firstSheetNumber = "1";
    criteria.titleRow5 = "2.5";
    criteria.infiltrationType = 1;
    criteria.infiltrationEnd = 20.0;
    criteria.infiltrationFirst = 15.0;
    criteria.lpcd1 = 150.0;
    criteria.population1Type = 3;
    criteria.pop1CurveArea1 = 10.0;
    criteria.pop1CurveDensity1 = 120.5;
    criteria.pop1CurveArea2 = 50.0;
    criteria.pop1CurveDensity2 = 80.0;
    criteria.lpcd2 = 200.5;
    criteria.connect2 = 95.0;
    criteria.groundWaterLevel = -2.5;
    criteria.minCover = 1.2;
    criteria.mhHeadloss = 0.03;
    criteria.factorRow1[3] = 1.25;
    criteria.returnPeriod = 5.0;
    // Two thirds has no finite decimal form, so the golden file also fixes how many digits are
    // printed.
    criteria.stormA1 = 2.0 / 3.0;
    criteria.stormB1 = 0.75;
    criteria.runoffC = 0.5;
    criteria.minConcTime = 10.0;
    criteria.inletTime = 5.0;
    criteria.areaCoef = 1.0;
    criteria.midConcTime = 180.0;
    criteria.stormA2.reset();  // never set: written as nothing
    panel.diaSelect = 3;

    network.diameterCount = 2;
    network.diameterTable[1] = Row(200, 0.005f, 45.5f, 20);
    network.diameterTable[2] = Row(300, 0.0033f, 62.25f, 25);

    // Four records for three lines, because index 0 is not used.
    network.ResizeSewerLines(4);
    network.lineCount = 3;
    // The coordinates are single precision, which limits what the files can show: 523456.78 is
    // held as 523456.78125, and near 4187654 the steps are 0.25.
    network.sewerLines[1] = Line(
        "MH1", "MH2", "D", {1.5f, 120, 0, 0.0052f, 200, 2.25f, 150, 101.35f, 100.9f, 48.6f, 1.2f},
        0, {523456.78f, 4187654.25f, 523500.5f, 4187630});
    network.sewerLines[2] = Line(
        "MH2", "MH3", "", {0.8f, 64, 1.25f, 0.0041f, 200, 1.1f, 88, 100.9f, 100.45f, 52.25f, 1.2f},
        12.5f, {523500.5f, 4187630, 523552.5f, 4187628});
    // The end point of this line puts a negative and a zero coordinate into the coordinate file,
    // and its zero areas and populations cover those values in the project file.
    network.sewerLines[3] =
        Line("MH3", "OUT-1", "S", {0, 0, 0, 0.0033f, 300, 0, 0, 100.45f, 99.8f, 1234.5f, 1.5f},
             15.25f, {523552.5f, 4187628, -12.5f, 0});
  }

  // The four parameters are what differs between the two rows; the other values are shared. Fields
  // not named here keep their defaults.
  static model::DiameterRow Row(float diameter, float minSlope, float price, float consCost) {
    model::DiameterRow row;
    row.diameter = diameter;
    row.minSlope = minSlope;
    row.maxVelocity = 3;
    row.maxHD = 0.8f;
    row.manningN = 0.013f;
    row.pipePrice = price;
    row.pipeConsCost = consCost;
    row.mhConsCost = 350;
    return row;
  }

  // `values` in the order the project file lists them, `ends` as x1, y1, x2, y2.
  static model::SewerLine Line(const char* from, const char* to, const char* status,
                               const std::array<float, 11>& values, float concTime,
                               const std::array<float, 4>& ends) {
    // The inverts are not set and keep their defaults. The positions in values have to follow the
    // assignments below, as nothing but the order ties a number to its field.
    model::SewerLine line;
    line.fromManhole = from;
    line.toManhole = to;
    line.status = status;
    line.area1 = values[0];
    line.pop1 = values[1];
    line.qAdd = values[2];
    line.slope = values[3];
    line.diameter = values[4];
    line.area2 = values[5];
    line.pop2 = values[6];
    line.groundUp = values[7];
    line.groundDown = values[8];
    line.length = values[9];
    line.minCover = values[10];
    line.concTime = concTime;
    line.x1 = ends[0];
    line.y1 = ends[1];
    line.x2 = ends[2];
    line.y2 = ends[3];
    return line;
  }
};

TEST(ProjectFile, SolvedNetworkGivesTheGoldenFiles) {
  Folder folder("duvra-project-file-golden");
  Project project;
  // The two files get their paths in different ways: the coordinate file is this stem plus .cor,
  // while the project file is the folder prefix plus the name passed to the call. The failure test
  // relies on this to make one fail without the other.
  project.panel.projectStem = (folder.path / "riverside").string();
  ui::testing::ScriptedService ui;
  ui::ServiceFeedback feedback(ui);
  WriteProjectFile(feedback, project.network, project.criteria, project.panel, "riverside.duv",
                   folder.Prefix());
  EXPECT_TRUE(ui.messages().empty());
  const fs::path fixtures = fs::path(DUVRA_FIXTURES) / "catalogue";
  EXPECT_EQ(ReadBytes(folder.path / "riverside.duv"), ReadBytes(fixtures / "riverside.duv"));
  EXPECT_EQ(ReadBytes(folder.path / "riverside.cor"), ReadBytes(fixtures / "riverside.cor"));
  // Just the two files may remain, so a temporary file left behind fails the test.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 2);
}

// The criteria lines that depend on the infiltration type (the first criteria line starts after
// the seven title lines and the empty diameter table).
TEST(ProjectFile, InfiltrationTypeChoosesTheFirstCriteriaLine) {
  struct Case {
    int type;
    const char* start;
  };
  // Numbers are written with a blank on either side, which leaves two blanks between neighbours.
  // Type 3 lists the curve as area, value, area, value: 2, 4, 40, 9. Types 4 and 0 give the end
  // value 20 and then the first value 15. The 150 that follows is lpcd1.
  const Case cases[] = {
      {3, " 0  3  2  4  40  9 \r\n 150 "},  // the curve, neither horizon's value
      {4, " 0  4  20  15 \r\n 150 "},
      {0, " 0  0  20  15 \r\n 150 "},
      {5, " 0  5  150 "},  // no line end: the next items follow on the line
  };
  for (const Case& c : cases) {
    Project project;
    project.network.diameterCount = 0;
    project.criteria.infiltrationType = static_cast<std::int16_t>(c.type);
    project.criteria.infiltCurveArea1 = 2.0;
    project.criteria.infiltCurveValue1 = 4.0;
    project.criteria.infiltCurveArea2 = 40.0;
    project.criteria.infiltCurveValue2 = 9.0;
    const std::string text = ProjectFileText(project.network, project.criteria, project.panel);
    // The empty fourth line is a title the project does not set. The hex escape ends before the l,
    // which is not a hex digit, so it stands for one byte.
    const std::string title =
        "Riverside Estate\r\nJ. M\xfcller\r\n12/12/2026\r\n\r\nStage 1\r\n1\r\n2.5\r\n";
    // Asserted, because the next check starts reading where the title ends.
    ASSERT_EQ(text.substr(0, title.size()), title);
    EXPECT_EQ(text.substr(title.size(), std::string(c.start).size()), c.start) << c.type;
  }
}

TEST(ProjectFile, OneDiameterRowIsAnEndLineAndTwentyTwoZeros) {
  Project project;
  project.network.diameterCount = 1;
  const std::string text = ProjectFileText(project.network, project.criteria, project.panel);
  std::string zeros;
  for (int k = 0; k < 22; ++k) zeros += " 0 ";
  // The row lists diameter, minimum slope, maximum velocity, maximum depth ratio, Manning n, pipe
  // price, pipe construction cost and manhole cost. Fractions below 1 lose their leading zero, so
  // 0.005 appears as .005.
  EXPECT_NE(
      text.find("2.5\r\nend, 200  .005  3  .8  .013  45.5  20  350 \r\n" + zeros + "\r\n 0  1 "),
      std::string::npos);
  // The last row of the table starts with end, and with a single row no line starts with dia.
  EXPECT_EQ(text.find("dia,"), std::string::npos);
}

TEST(ProjectFile, ReplacesAnExistingFileWhole) {
  Folder folder("duvra-project-file-replace");
  const fs::path target = folder.path / "riverside.duv";
  // Writing over the old text in place could leave a tail of x behind the new text, which the
  // comparison of the whole file would show.
  WriteBytes(target, std::string(5000, 'x'));
  Project project;
  project.panel.projectStem = (folder.path / "riverside").string();
  ui::testing::ScriptedService ui;
  ui::ServiceFeedback feedback(ui);
  WriteProjectFile(feedback, project.network, project.criteria, project.panel, "riverside.duv",
                   folder.Prefix());
  EXPECT_EQ(ReadBytes(target), ProjectFileText(project.network, project.criteria, project.panel));
}

// A failure shows its message and leaves no partly written file; the next call writes normally.
TEST(ProjectFile, FailuresAreShownAndLeaveNoPartFile) {
  // The blocks below share this folder and build on each other: the first needs it empty, and the
  // count at the end includes what the others leave.
  Folder folder("duvra-project-file-failures");
  Project project;
  project.panel.projectStem = (folder.path / "riverside").string();
  {
    // The folder does not exist: nothing is written at all.
    ui::testing::ScriptedService ui;
    ui::ServiceFeedback feedback(ui);
    // The expected message and its answer are set up before the call, since the scripted service
    // has to reply while the write is running.
    ui.expectMessage("Error # = 76", ui::MessageAnswer::Ok);
    WriteProjectFile(feedback, project.network, project.criteria, project.panel, "riverside.duv",
                     folder.Prefix() + "missing/");
    EXPECT_TRUE(fs::is_empty(folder.path));
  }
  {
    // The project file's name is taken by a folder: the text written so far is removed.
    fs::create_directory(folder.path / "taken.duv");
    // A folder with something in it can be neither replaced by a rename nor deleted by a plain
    // remove, so putting the finished file in its place has to fail.
    fs::create_directory(folder.path / "taken.duv" / "inside");
    ui::testing::ScriptedService ui;
    ui::ServiceFeedback feedback(ui);
    ui.expectMessage("Error # = 75", ui::MessageAnswer::Ok);
    WriteProjectFile(feedback, project.network, project.criteria, project.panel, "taken.duv",
                     folder.Prefix());
    // The text goes to a file with .tmp added to the name before it takes the final name, and that
    // file must be gone after the failure.
    EXPECT_FALSE(fs::exists(folder.path / "taken.duv.tmp"));
    // The coordinate file is not started once the project file has failed.
    EXPECT_FALSE(fs::exists(folder.path / "riverside.cor"));
  }
  {
    // The coordinate file cannot be made: the project file stands complete, no part file stays.
    project.panel.projectStem = (folder.path / "missing" / "riverside").string();
    ui::testing::ScriptedService ui;
    ui::ServiceFeedback feedback(ui);
    ui.expectMessage("Error # = 76", ui::MessageAnswer::Ok);
    WriteProjectFile(feedback, project.network, project.criteria, project.panel, "riverside.duv",
                     folder.Prefix());
    EXPECT_EQ(ReadBytes(folder.path / "riverside.duv"),
              ProjectFileText(project.network, project.criteria, project.panel));
  }
  {
    // With the stem put back the same call succeeds, so the earlier failures left nothing that
    // blocks a later write.
    project.panel.projectStem = (folder.path / "riverside").string();
    ui::testing::ScriptedService ui;
    ui::ServiceFeedback feedback(ui);
    WriteProjectFile(feedback, project.network, project.criteria, project.panel, "riverside.duv",
                     folder.Prefix());
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_TRUE(fs::exists(folder.path / "riverside.cor"));
  }
  // The three entries are the folder taken.duv, riverside.duv and riverside.cor.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 3);
}

TEST(ProjectFile, ErrorMessagesByNumber) {
  // Numbers 60 and 76 have no text of their own and fall back on the number itself, which is why
  // the failure test expects Error # = 76.
  const std::pair<int, const char*> cases[] = {
      {51, "Internal error"},         {52, "Bad file name or number"}, {53, "File NOT found"},
      {57, "Device I/O error"},       {58, "File already exists"},     {61, "Disk full"},
      {62, "Input past end of file"}, {63, "Bad record number"},       {60, "Error # = 60"},
      {76, "Error # = 76"},
  };
  for (const auto& [number, text] : cases) EXPECT_EQ(FileErrorMessage(number), text) << number;
  // Follows the path from a system error code to the text: ENOSPC has to be turned into 61 to give
  // this message.
  EXPECT_EQ(FileErrorMessage(FileErrorNumber(ENOSPC)), "Disk full");
}

}  // namespace
}  // namespace duvra::catalogue
