// Mhname, Elv-set, Gelv, Region and Get Data on generated towns of three sizes, run through the
// panel's entry points after Start, Edit, Match and By Len: what each leaves (the drawing's DXF
// text, the boxes and the log, and after Get Data the loaded tables and the lines they point
// at) is pinned by a hash taken before these commands were made faster. Faster must not mean
// different. Solve follows with the town's criteria: its tables, its working state and what it
// said are pinned the same way.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cad/document.h"
#include "acad/diameter_table.h"
#include "cad/dxf/dxf_file.h"
#include "command_test_support/town_criteria.h"
#include "drawgen/town_drawing.h"
#include "model/network.h"
#include "panel/panel_controller.h"
#include "panel_test_support/fake_panel_view.h"
#include "session/session.h"
#include "support/fixed_text.h"
#include "ui/testing/default_service.h"

namespace duvra::e2e {
namespace {

using panel::Control;

// A running 64-bit FNV-1a hash. Each byte folds into the value left by the bytes before it, so the
// order of the calls is part of the result. Nothing marks where one Add ends and the next begins:
// "ab" gives the same value as "a" then "b", so callers that need the boundary add a length or a
// count.
class Fnv {
 public:
  void Add(std::string_view bytes) {
    // The cast keeps a byte above 127 within the low eight bits: 0xE9 enters as 233, whereas a
    // signed char would widen from -23 and flip the upper 56 bits too. The product wraps modulo
    // 2^64, which is defined for unsigned types.
    for (const char c : bytes) hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  template <typename T>
  void AddValue(const T& value) {
    // Arithmetic types only: a struct could bring in padding bytes and a pointer an address that
    // differs from run to run. The value goes in bit for bit, so 0.0f and -0.0f hash differently
    // although they compare equal.
    static_assert(std::is_arithmetic_v<T>);
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    Add(std::string_view(bytes, sizeof(T)));
  }
  template <int N>
  void AddText(const support::FixedText<N>& text) {
    const std::string all = text.Text();  // blanks and NULs as stored
    Add(all);
    // The length closes each text, so neighbouring fields cannot trade characters: "AB", "C" feeds
    // AB 2 C 1, while "A", "BC" feeds A 1 BC 2.
    AddValue(all.size());
  }
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

// Field by field, in a fixed order. A field added, dropped or moved here changes the Get Data and
// Solve hashes at every size, and a field of the line that is not listed goes unnoticed by them.
void AddLine(Fnv& fnv, const model::SewerLine& line) {
  fnv.AddText(line.sheetName);
  fnv.AddText(line.manholeType);
  fnv.AddText(line.lateralName);
  fnv.AddText(line.reverseMark);
  fnv.AddText(line.status);
  fnv.AddText(line.fromManhole);
  fnv.AddText(line.toManhole);
  // The loop deduces one element type from the braced list, so every field in it must have the
  // same type; the integer fields are added one by one below.
  for (const float value : {line.area2,
                            line.area1,
                            line.qAdd,
                            line.length,
                            line.diameter,
                            line.sewerItem12,
                            line.slope,
                            line.pop1,
                            line.pop2,
                            line.groundUp,
                            line.groundDown,
                            line.invertUp,
                            line.invertDown,
                            line.extraLevel,
                            line.minCover,
                            line.concTime,
                            line.x1,
                            line.x2,
                            line.y1,
                            line.y2,
                            line.asbuiltDiameter,
                            line.asbuiltSlope,
                            line.asbuiltInvert1,
                            line.asbuiltInvert2,
                            line.asbuiltGround1,
                            line.asbuiltGround2,
                            line.asbuiltLength}) {
    fnv.AddValue(value);
  }
  fnv.AddValue(line.lateralNumber);
  fnv.AddValue(line.packageNumber);
  fnv.AddValue(line.diaOption);
  fnv.AddText(line.asbuiltFrom);
  fnv.AddText(line.asbuiltTo);
  fnv.AddText(line.asbuiltLateral);
  fnv.AddText(line.asbuiltMaterial);
}

template <typename Row, typename Allocator>
void AddRows(Fnv& fnv, const std::vector<Row, Allocator>& rows) {
  static_assert(std::is_trivially_copyable_v<Row>);
  // The count goes first, so that a row moving from the end of one table to the start of the next
  // still changes the hash. Rows enter as raw memory, entry 0 included, so a change of a row's
  // layout changes the hash as well.
  fnv.AddValue(rows.size());
  for (const Row& row : rows) {
    fnv.Add(std::string_view(reinterpret_cast<const char*>(&row), sizeof(Row)));
  }
}

// What Solve leaves: every line, the result, link, branch and sheet tables, the working state.
void AddSolve(Fnv& fnv, const session::Session& session) {
  const model::NetworkTables& network = session.network;
  // Lines are numbered from 1 to lineCount; entry 0 is not hashed.
  for (std::int32_t k = 1; k <= network.lineCount; ++k) AddLine(fnv, network.sewerLines[k]);
  const engine::EngineState& state = session.engine;
  AddRows(fnv, state.results);
  AddRows(fnv, state.links);
  AddRows(fnv, state.branches);
  AddRows(fnv, state.sheetSpans);
  fnv.AddValue(state.manningN);
  fnv.AddValue(state.sizingError);
  fnv.Add(state.abortFlag);
  fnv.AddValue(state.solveState);
  fnv.AddValue(state.branchCostPerMetre);
}

// The hash of what each command left, by the command's caption.
std::map<std::string, std::uint64_t> RoadHashes(std::int64_t lines) {
  session::Session session;
  ui::testing::DefaultService ui;
  panel::testing::FakePanelView view;
  panel::PanelController controller(session, ui, view);
  view.setFormStartTexts();
  controller.Initialize();
  // Settings of the test's own, none to start from.
  const std::filesystem::path settings =
      std::filesystem::temp_directory_path() /
      ("duvra_site_commands_" + std::to_string(::getpid()) + "_" + std::to_string(lines) + ".cfg");
  // The name carries the process id and the town's size, so test processes running side by side do
  // not share settings; a file left by an earlier process with the same id is removed first.
  std::filesystem::remove(settings);
  session.panel.settingsPath = settings.string();
  // The date stamp the commands write into the drawing, fixed.
  session.drawing.clock = [] { return std::chrono::system_clock::time_point{}; };
  auto document = std::make_unique<cad::Document>("town.dxf");
  // The pinned hashes belong to the drawing these arguments produce; changing one of them calls
  // for new pins.
  drawgen::DrawTown(*document, {lines, 2026, 2, 3});
  session.cad.Documents().Adopt(std::move(document));

  std::map<std::string, std::uint64_t> hashes;
  // An empty caption means the command runs without a hash of its own. Its effect still counts:
  // the drawing and the boxes it left go into the hash of Mhname, the first captioned command.
  for (const auto& [control, caption] :
       std::vector<std::pair<Control, std::string>>{{Control::Start, ""},
                                                    {Control::Edit, ""},
                                                    {Control::Match, ""},
                                                    {Control::ByLen, ""},
                                                    {Control::Mhname, "Mhname"},
                                                    {Control::ElvSet, "Elv-set"},
                                                    {Control::Gelv, "Gelv"},
                                                    {Control::Region, "Region"},
                                                    {Control::GetData, "Get Data"}}) {
    controller.Run(control);
    if (caption.empty()) continue;
    Fnv fnv;
    fnv.Add(dxf::WriteDxf(session.cad.ActiveDocument()));
    for (const std::string& message : ui.messages) fnv.Add(message + "\n");
    ui.messages.clear();
    // Unlike the boxes, the log is not emptied between commands, and the drawing carries over too.
    // A difference in Mhname therefore shows in the later hashes as well; look first at the
    // earliest failing command in the order of the road, not of the alphabetical report.
    fnv.Add(ui.log);
    if (control == Control::GetData) {
      const model::NetworkTables& network = session.network;
      fnv.AddValue(network.lineCount);
      fnv.AddValue(network.otherLineCount);
      for (std::int32_t k = 1; k <= network.lineCount; ++k) AddLine(fnv, network.sewerLines[k]);
      for (std::int32_t k = 1; k <= network.otherLineCount; ++k) {
        AddLine(fnv, network.otherSewerLines[k]);
      }
      for (const cad::Line* line : session.drawing.lineObjects) {
        // Handles stand in for the pointers, whose addresses change between runs; an empty slot
        // adds a default handle, so the lines after it keep their position in the hash.
        fnv.AddValue(line != nullptr ? line->Handle() : cad::HandleId{});
      }
    }
    hashes[caption] = fnv.Value();
  }
  project::testing::TypeTownCriteria(session, ui);
  acad::AcadContext diameterRun = session.Acad(ui);
  acad::ReloadDiameterTable(session.drawing, session.network, diameterRun.feedback);
  // What the criteria and the diameter table said is dropped here, along with the log of the road
  // so far, leaving only Solve's own words for its hash.
  ui.messages.clear();
  ui.log.clear();
  controller.Run(Control::Solve);
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the run
  // goes on to remove the settings file.
  EXPECT_EQ(session.engine.solveState, 2) << ui.Said();
  Fnv solve;
  AddSolve(solve, session);
  for (const std::string& message : ui.messages) solve.Add(message + "\n");
  solve.Add(ui.log);
  hashes["Solve"] = solve.Value();
  EXPECT_EQ(session.network.lineCount, lines) << ui.Said();
  std::filesystem::remove(settings);
  return hashes;
}

class SiteCommands : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(SiteCommands, LeaveWhatTheyAlwaysLeft) {
  const std::map<std::int64_t, std::map<std::string, std::uint64_t>> expected = {
      {300,
       {{"Elv-set", 10059843279185784854ull},
        {"Gelv", 5979438079079528414ull},
        {"Get Data", 14344209426174748627ull},
        {"Mhname", 13391396287840575534ull},
        {"Region", 6661773525454187078ull},
        {"Solve", 8600862597150478134ull}}},
      {2'000,
       {{"Elv-set", 14325647927570363385ull},
        {"Gelv", 11744552354705608418ull},
        {"Get Data", 18335997396669135758ull},
        {"Mhname", 11101353376566902337ull},
        {"Region", 3379065314285919918ull},
        {"Solve", 5382439628893638775ull}}},
      {6'000,
       {{"Elv-set", 14261425161619295236ull},
        {"Gelv", 367063081258240171ull},
        {"Get Data", 11797087000707150655ull},
        {"Mhname", 9137677079587117470ull},
        {"Region", 15719390202907034381ull},
        {"Solve", 5849373283256855544ull}}},
  };
  const std::map<std::string, std::uint64_t> actual = RoadHashes(GetParam());
  for (const auto& [caption, hash] : actual) {
    const auto& pins = expected.at(GetParam());
    const auto pin = pins.find(caption);
    // A caption without a pin fails like a wrong hash. The message prints the new value ready to
    // paste above, which is right only when the change in output is intended.
    EXPECT_TRUE(pin != pins.end() && pin->second == hash)
        << caption << " at " << GetParam() << " lines: " << hash << "ull";
  }
}

// Each size needs its own entry in the expected table, since at() throws for a size it does not
// hold.
INSTANTIATE_TEST_SUITE_P(Sizes, SiteCommands, ::testing::Values(300, 2'000, 6'000));

}  // namespace
}  // namespace duvra::e2e
