// The road past Solve on generated towns of three sizes, through the same entry points as the
// buttons: the designer opened and one slope edited, Draw All into paper space, the profile DXF,
// the design written back, Output with its files, the plan commands, the workbook out, in and
// solved, the drawing saved. What each step leaves (the drawing's DXF text, the files it wrote,
// what it said) is pinned by a hash taken before these commands were made faster: faster must
// not mean different.
//
// The pins live in second_half_pins.txt beside this file. When a change is meant to alter what
// the road writes, the file is written anew by one run:
//   DUVRA_WRITE_PINS=1 build/release/tests/e2e/test_e2e --gtest_filter='Sizes/SecondHalfPins.*'

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acad/diameter_table.h"
#include "acad/drawing_feedback.h"
#include "acad/records.h"
#include "cad/document.h"
#include "cad/dxf/dxf_file.h"
#include "command_test_support/town_criteria.h"
#include "drawgen/town_drawing.h"
#include "panel/panel_controller.h"
#include "panel_test_support/fake_panel_view.h"
#include "profile/designer/designer.h"
#include "profile/designer/edits.h"
#include "profile/output/draw_panel.h"
#include "profile/output/dxf_output.h"
#include "profile/output/write_back.h"
#include "road_support.h"
#include "session/session.h"
#include "sheet/package.h"
#include "tables/grid_editor.h"
#include "ui/testing/default_service.h"

namespace duvra::e2e {
namespace {

// A 64-bit hash of bytes taken eight at a time: the drawings run to a hundred megabytes.
class WordHash {
 public:
  void Add(std::string_view bytes) {
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + at, 8);
      Mix(word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    Mix(tail);
    Mix(bytes.size());
  }
  std::uint64_t Value() const { return hash_; }

 private:
  void Mix(std::uint64_t word) {
    hash_ = (hash_ ^ word) * 0x100000001b3ull;
    hash_ ^= hash_ >> 29;
  }
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Where the road writes its files: a folder of the process's own, whose name must not reach the
// hashes.
class Outputs {
 public:
  explicit Outputs(std::int64_t lines)
      : folder_(fs::temp_directory_path() /
                ("duvra_second_half_" + std::to_string(::getpid()) + "_" + std::to_string(lines))) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  ~Outputs() { fs::remove_all(folder_); }
  const fs::path& Folder() const { return folder_; }
  // The text with the folder's name written as "<folder>".
  std::string WithoutFolder(std::string text) const {
    const std::string name = folder_.string();
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 8)) {
      text.replace(at, name.size(), "<folder>");
    }
    return text;
  }

 private:
  fs::path folder_;
};

// Runs the road on a town of `lines` and hashes what each step left, by the step's name.
std::map<std::string, std::uint64_t> SecondHalfHashes(std::int64_t lines) {
  const Outputs outputs(lines);
  const fs::path& folder = outputs.Folder();
  auto document = std::make_unique<cad::Document>("town.dxf");
  document->SetFullName((folder / "town.dxf").string());  // Output writes its files beside it
  drawgen::DrawTown(*document, {lines, 2026, 2, 3});
  Program program(std::move(document), folder / "duvra.cfg");
  session::Session& session = program.session;
  RecordingUi& ui = program.ui;
  panel::PanelController& controller = program.controller;
  session.drawing.clock = [] { return std::chrono::system_clock::time_point{}; };
  for (const Control control :
       {Control::Start, Control::Edit, Control::Match, Control::ByLen, Control::Mhname,
        Control::ElvSet, Control::Gelv, Control::Region, Control::GetData, Control::Project}) {
    controller.Run(control);
  }
  project::testing::TypeTownCriteria(session, ui);
  acad::AcadContext diameterRun = session.Acad(ui);
  acad::ReloadDiameterTable(session.drawing, session.network, diameterRun.feedback);
  controller.Run(Control::Solve);
  EXPECT_EQ(session.engine.solveState, 2) << ui.Said();

  std::map<std::string, std::uint64_t> hashes;
  // What the step said since the step before, the drawing and the files it wrote.
  const auto pin = [&](const std::string& step, bool drawing, std::vector<std::string> files,
                       std::vector<std::string> workbooks = {}) {
    WordHash hash;
    std::string said;
    for (const std::string& message : ui.messages) said += message + "\n";
    said += ui.log;
    hash.Add(outputs.WithoutFolder(said));
    ui.messages.clear();
    ui.log.clear();
    if (drawing) hash.Add(outputs.WithoutFolder(dxf::WriteDxf(session.cad.ActiveDocument())));
    for (const std::string& file : files) {
      EXPECT_TRUE(fs::exists(folder / file)) << step << " wrote no " << file;
      hash.Add(outputs.WithoutFolder(ReadFile(folder / file)));
    }
    // A workbook's parts, but for the one that holds when it was written (as does the package).
    for (const std::string& file : workbooks) {
      sheet::Package package(ReadFile(folder / file), file);
      for (const std::string& part : package.PartNames()) {
        if (part == "docProps/core.xml") continue;
        hash.Add(part);
        hash.Add(package.Read(part));
      }
    }
    hashes[step] = hash.Value();
  };
  ui.messages.clear();
  ui.log.clear();

  acad::DrawingFeedback feedback(session.drawing, ui);
  profile::designer::Designer designer(session, feedback, model::ProgramFolders{folder, folder});
  controller.Run(Control::View);
  EXPECT_TRUE(designer.Open()) << ui.Said();
  profile::designer::DesignEdits edits(designer, session, feedback);
  designer.state.selHigh = designer.state.selLow = 1;
  edits.ShowCurrentLine();
  edits.TypeSlope("25");
  edits.ClickSlope();
  DrawAllSheetsAtTheRoadsPoint(designer, session, ui, feedback);
  pin("Draw All", true, {});

  ui.fileName = (folder / "profiles.dxf").string();
  EXPECT_TRUE(profile::output::WriteAllSheetsDxf(designer, ui, feedback).IsDone()) << ui.Said();
  ui.fileName.clear();
  pin("Profile DXF", false, {"profiles.dxf"});

  {
    auto context = session.Acad(ui);
    EXPECT_TRUE(profile::output::WriteDesignToSewerRecords(context).IsDone()) << ui.Said();
  }
  controller.Run(Control::Output);
  {
    auto context = session.Acad(ui);
    tables::GridEditor output(context);
    output.LoadOutputTable();
  }
  controller.Run(Control::OutToFile);
  pin("Write Back, Output", false, {"town.csv", "town.out", "town.prn"});

  controller.Run(Control::SetData);
  pin("Set Data", true, {});
  for (const Control control : {Control::Direct, Control::DsBlock}) controller.Run(control);
  pin("Direct, DS Block", false, {});
  controller.Run(Control::SetDataBlock);
  pin("SetDataBlock", true, {});
  // One sheet of 600 by 400 at the network's lower left, as Set Sheet made when the Sheet Index
  // page was empty: the size and count of sheets alone in the project marker's record.
  cad::Document& drawing = session.cad.ActiveDocument();
  for (cad::Entity* text :
       drawing.EntitiesOfTypeAndLayer({cad::EntityType::Text}, drawing.Layers().Find("DUVRA"))) {
    if (!acad::IsProjectMarker(*text)) continue;
    cad::XData record = text->GetXData("Sheetindex");
    EXPECT_EQ(record.Size(), 8u);
    const std::pair<std::size_t, float> sheets[] = {{3, 600}, {4, 400}, {6, 1}, {7, 1}};
    for (const auto& [item, value] : sheets) {
      if (item < record.Size()) record.values[item] = cad::Value(value);
    }
    text->SetXData(record);
  }
  for (const Control control : {Control::SetSheet, Control::ColorReset, Control::DepthVelocity}) {
    controller.Run(control);
  }
  pin("Set Sheet, Color Reset, Depth-Velocity", false, {});

  ui.fileName = (folder / "town.xlsx").string();
  controller.Run(Control::SetExcel);
  pin("Set Excel", false, {}, {"town.xlsx"});
  controller.Run(Control::GetExcel);
  controller.Run(Control::Solve);
  ui.fileName.clear();
  dxf::SaveDxf(session.cad.ActiveDocument(), (folder / "saved.dxf").string());
  pin("Get Excel, Solve, Save", false, {"saved.dxf"});
  EXPECT_EQ(session.network.lineCount, lines) << ui.Said();
  return hashes;
}

using Pins = std::map<std::pair<std::int64_t, std::string>, std::uint64_t>;

// One pin a line: lines, hash, then the step's name.
Pins ReadPins() {
  Pins pins;
  std::ifstream in(DUVRA_SECOND_HALF_PINS);
  std::int64_t lines = 0;
  std::uint64_t hash = 0;
  std::string step;
  while (in >> lines >> hash && std::getline(in >> std::ws, step)) pins[{lines, step}] = hash;
  return pins;
}

void WritePins(const Pins& pins) {
  std::ofstream out(DUVRA_SECOND_HALF_PINS, std::ios::trunc);
  for (const auto& [key, hash] : pins) out << key.first << ' ' << hash << ' ' << key.second << '\n';
}

class SecondHalfPins : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(SecondHalfPins, LeaveWhatTheyAlwaysLeft) {
  const std::int64_t lines = GetParam();
  const std::map<std::string, std::uint64_t> actual = SecondHalfHashes(lines);
  Pins pins = ReadPins();
  if (std::getenv("DUVRA_WRITE_PINS") != nullptr) {
    std::erase_if(pins, [&](const auto& pin) { return pin.first.first == lines; });
    for (const auto& [step, hash] : actual) pins[{lines, step}] = hash;
    WritePins(pins);
    return;
  }
  for (const auto& [step, hash] : actual) {
    const auto pin = pins.find({lines, step});
    EXPECT_TRUE(pin != pins.end() && pin->second == hash)
        << step << " at " << lines << " lines left what hashes to " << hash;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SecondHalfPins, ::testing::Values(300, 2'000, 6'000));

}  // namespace
}  // namespace duvra::e2e
