// One reading of a criterion's text: the same texts typed into the project window (real key
// presses, offscreen) and written by python3-openpyxl into the workbook's sheet "project" for
// Get Excel give the same value, or the same refusal with the same message, each.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/hydraulics.h"
#include "excel/design_workbook.h"
#include "excel/get_excel.h"
#include "excel_test_support.h"
#include "project/qt/project_form_window.h"
#include "sheet/xlsx_writer.h"
#include "support/numbers.h"

namespace duvra::excel {
namespace {

using model::ProjectCriteria;

// A criterion the form and the workbook both edit: its page and row on the form, its cell.
struct Place {
  const char* name;  // as the messages name it
  project::Tab tab;
  int row;
  const char* cell;
  model::CriteriaNumber ProjectCriteria::*number;  // nullptr: the 'n' switch
  double before;                                   // its value before the text is given
  const char* takes;                               // what it takes, as the messages say
};
const Place kLpcd1{"LPCD1", project::Tab::Criteria, 0, "B6", &ProjectCriteria::lpcd1,
                   150,     "a number of 0 or more"};
const Place kLpcd2{"LPCD2", project::Tab::Criteria, 1, "B7", &ProjectCriteria::lpcd2,
                   120,     "a number of 0 or more"};
const Place kWaterLevel{"Ground Water Level",
                        project::Tab::Criteria,
                        4,
                        "B10",
                        &ProjectCriteria::groundWaterLevel,
                        95,
                        "a number"};
const Place kMinCover{"minCover(m)", project::Tab::Criteria, 6, "B12", &ProjectCriteria::minCover,
                      1.5,           "a number of 0 or more"};
const Place kMinVelocity{
    "minVelocity", project::Tab::Criteria, 7, "B13", &ProjectCriteria::minVelocity,
    0.6,           "a number from 0 to 10"};
const Place kMinHD{"min H/D", project::Tab::Criteria, 8, "B14", &ProjectCriteria::minHD,
                   0.5,       "a number from 0 to 1"};
const Place kHeadloss{"Mh. headloss", project::Tab::Criteria,       9,
                      "B15",          &ProjectCriteria::mhHeadloss, 0.02,
                      "a number"};
const Place kSwitch{"'n' variable", project::Tab::Criteria, 10, "B16", nullptr, 0, "Y or N"};
const Place kStormA1{"A1 coef.", project::Tab::Storm, 2, "B27", &ProjectCriteria::stormA1,
                     1000,       "a number"};
const Place kRunoff{"C Valu", project::Tab::Storm,    9, "B34", &ProjectCriteria::runoffC,
                    0.5,      "a number of 0 or more"};

struct Case {
  const Place& place;
  const char* text;
  double value;     // what the design reads (the switch: 1 on, 0 off), when taken
  const char* why;  // nullptr: taken; otherwise refused, keeping the value before
};
const Case kCases[] = {
    {kMinVelocity, "1.2 m", 1.2, nullptr},
    {kMinHD, "0.3 m", 0.3, nullptr},
    {kLpcd1, "12abc", 12, nullptr},
    {kLpcd1, "150 l/d", 150, nullptr},
    {kWaterLevel, "-3.5 m", -3.5, nullptr},
    {kHeadloss, ".05", 0.05, nullptr},
    {kStormA1, " 1 200 ", 1200, nullptr},  // blanks are skipped wherever they stand
    {kStormA1, "&H10", 16, nullptr},
    {kStormA1, "&o17", 15, nullptr},
    {kStormA1, "1d2", 100, nullptr},
    {kStormA1, "2.5E-1", 0.25, nullptr},
    {kStormA1, "0x10", 0, nullptr},  // 0, and "x" ends the number
    {kLpcd2, "", 0, nullptr},        // an empty text reads as 0
    {kLpcd1, "abc", 0, "is not a number"},
    {kWaterLevel, "-", 0, "is not a number"},
    {kMinCover, "m 1.2", 0, "is not a number"},
    {kStormA1, "&Hzz", 0, "is not a number"},
    {kLpcd1, "1,5", 0,
     "has a comma in its number (the decimal point is \".\", and numbers take no thousands "
     "separator)"},
    {kLpcd2, "-50", 0, "cannot be negative"},
    {kRunoff, "-0.5 x", 0, "cannot be negative"},
    {kMinHD, "1.5", 0, "is above 1"},
    {kMinVelocity, "&H10", 0, "is above 10"},
    {kMinCover, "1e39", 0,
     "is beyond the range of numbers this program stores (about -3.4E+38 to 3.4E+38)"},
    {kSwitch, " Y", 1, nullptr},
    {kSwitch, "y ", 1, nullptr},
    {kSwitch, "n", 0, nullptr},
    {kSwitch, "", 0, nullptr},
    {kSwitch, "yes", 0, "is not Y or N"},
};

// The criteria before each text: every place its own value, the switch "N".
void SetBefore(ProjectCriteria& c) {
  for (const Case& test : kCases) {
    if (test.place.number != nullptr) c.*test.place.number = test.place.before;
  }
  c.nVariable = "N";
}

// What a text gave: the value the design reads and the refusal told (empty: none).
struct Outcome {
  double value = 0;
  std::string told;
};

double DesignValue(const Place& place, const ProjectCriteria& c) {
  if (place.number == nullptr) return engine::VariableNOn(c) ? 1.0 : 0.0;
  return model::Num(c.*place.number);
}

std::string Expected(const Case& test) {
  if (test.why == nullptr) return {};
  const Place& place = test.place;
  const std::string kept = place.number != nullptr
                               ? support::NumberText(place.before, {.leadingZero = true})
                               : std::string("\"N\"");
  return "\"" + std::string(test.text) + "\" for " + place.name + " " + test.why + ": " +
         place.name + " keeps " + kept + "; it takes " + place.takes + ".";
}

void ClickTab(QTabBar* tabs, project::Tab tab) {
  const int index = static_cast<int>(tab) - 1;
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}

// The window at its own size, every tab in reach of the pointer.
void ShowWhole(QWidget& window) {
  window.resize(window.sizeHint());
  window.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
}

// The text typed over a box's contents, as a user does: select all, then the keys.
void TypeOver(QLineEdit* box, const std::string& text) {
  box->setFocus();
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_Delete);
  QTest::keyClicks(box, QString::fromStdString(text));
}

struct Criteria : ::testing::Test {
  session::Session session;
  ui::testing::ScriptedService ui;
  std::string told;
  void SetUp() override {
    ui.whileMessageShown = [this](std::string_view text) {
      told += std::string(text);
      ui.expectMessage(std::string(text), ui::MessageAnswer::Ok);
    };
  }
};

// Each text typed into its row; the page left by the Title tab, which stores it.
std::vector<Outcome> ThroughTheForm(Criteria& t) {
  auto* window = new project::ProjectFormWindow(t.session.Acad(t.ui), model::ProgramFolders{});
  ShowWhole(*window);
  std::vector<Outcome> outcomes;
  for (const Case& test : kCases) {
    SetBefore(t.session.criteria);
    ClickTab(window->Tabs(), test.place.tab);
    QLineEdit* box = window->PageBox(test.place.row);
    EXPECT_TRUE(box->isVisible()) << test.place.name;
    TypeOver(box, test.text);
    t.told.clear();
    ClickTab(window->Tabs(), project::Tab::Title);
    outcomes.push_back({DesignValue(test.place, t.session.criteria), t.told});
  }
  delete window;  // not closed: nothing to write to a drawing
  return outcomes;
}

// Each text in its cell of a workbook python3-openpyxl wrote, loaded by Get Excel.
std::vector<Outcome> ThroughTheWorkbook(Criteria& t) {
  model::NetworkTables network;
  network.ResizeSewerLines(2);
  network.lineCount = 1;
  network.sewerLines[1].fromManhole = "MH1";
  network.sewerLines[1].toManhole = "MH2";
  network.sewerLines[1].groundUp = 100.0f;
  network.sewerLines[1].groundDown = 99.0f;
  network.sewerLines[1].length = 40.0f;
  ProjectCriteria criteria;
  SetBefore(criteria);
  const std::string source = testing::TempPath("criteria-texts-source.xlsx");
  sheet::SaveWorkbook(BuildDesignWorkbook(network, criteria), source);

  std::string lines;
  std::vector<std::string> paths;
  for (std::size_t k = 0; k < std::size(kCases); ++k) {
    paths.push_back(testing::TempPath("criteria-text-" + std::to_string(k) + ".xlsx"));
    std::string hex;
    for (unsigned char c : std::string(kCases[k].text)) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02x", c);
      hex += digits;
    }
    lines += paths.back() + "\t" + kCases[k].place.cell + "\t" + hex + "\n";
  }
  const std::string command = "/usr/bin/python3 '" + std::string(DUVRA_FIXTURES) +
                              "/excel/set_cells_with_openpyxl.py' '" + source + "' project";
  FILE* pipe = popen(command.c_str(), "w");
  EXPECT_NE(pipe, nullptr);
  if (pipe == nullptr) return {};
  std::fwrite(lines.data(), 1, lines.size(), pipe);
  EXPECT_EQ(pclose(pipe), 0);

  std::vector<Outcome> outcomes;
  for (std::size_t k = 0; k < std::size(kCases); ++k) {
    SetBefore(t.session.criteria);
    t.told.clear();
    t.ui.expectOpenFile(paths[k]);
    ui::ServiceFeedback said(t.ui);
    EXPECT_EQ(GetExcel(t.session, t.ui, said), command::Outcome::Done) << kCases[k].text;
    // The one refusal's line without the sheet's opening and closing lines and the cell.
    std::string line;
    const std::string cell = std::string("\ncell ") + kCases[k].place.cell + ": ";
    if (const std::size_t at = t.told.find(cell); at != std::string::npos) {
      const std::size_t begin = at + cell.size();
      line = t.told.substr(begin, t.told.find('\n', begin) - begin);
    } else {
      EXPECT_EQ(t.told, "") << kCases[k].text;
    }
    outcomes.push_back({DesignValue(kCases[k].place, t.session.criteria), line});
  }
  return outcomes;
}

TEST_F(Criteria, OneTextGivesOneOutcomeOnTheFormAndThroughTheWorkbook) {
  DUVRA_REQUIRE_READER(duvra::testing::OpenpyxlAvailable(), "python3-openpyxl");
  const std::vector<Outcome> form = ThroughTheForm(*this);
  const std::vector<Outcome> book = ThroughTheWorkbook(*this);
  ASSERT_EQ(form.size(), std::size(kCases));
  ASSERT_EQ(book.size(), std::size(kCases));
  for (std::size_t k = 0; k < std::size(kCases); ++k) {
    const Case& test = kCases[k];
    SCOPED_TRACE(std::string(test.place.name) + " \"" + test.text + "\"");
    const double value = test.why == nullptr            ? test.value
                         : test.place.number != nullptr ? test.place.before
                                                        : 0.0;
    EXPECT_NEAR(form[k].value, value, 1e-12);
    EXPECT_NEAR(book[k].value, value, 1e-12);
    EXPECT_EQ(form[k].told, Expected(test));
    EXPECT_EQ(book[k].told, Expected(test));
  }
  EXPECT_TRUE(ui.scriptFinished());
}

// An emptied Load Factor is a 0, stored as the default 1, and its box shows 1, as a typed 0 does.
TEST_F(Criteria, AnEmptiedLoadFactorBecomesOneAndItsBoxShowsIt) {
  auto* window = new project::ProjectFormWindow(session.Acad(ui), model::ProgramFolders{});
  ShowWhole(*window);
  for (const char* typed : {"", "0"}) {
    SCOPED_TRACE(typed);
    session.criteria.loadFactor = 1.5;
    ClickTab(window->Tabs(), project::Tab::Criteria);
    EXPECT_EQ(window->PageBox(5)->text(), "1.5");
    TypeOver(window->PageBox(5), typed);
    ClickTab(window->Tabs(), project::Tab::Storm);
    EXPECT_EQ(session.criteria.loadFactor, 1.0);
    ClickTab(window->Tabs(), project::Tab::Criteria);
    EXPECT_EQ(window->PageBox(5)->text(), "1");
  }
  EXPECT_EQ(told, "");
  delete window;
}

}  // namespace
}  // namespace duvra::excel
