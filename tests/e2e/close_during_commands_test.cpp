// The drawing closed while a long drawing command runs, at every look the command takes at the
// window system (an Esc poll or a repaint), where a timer, a script or a second window could ask
// for the close. The command must finish or stop as on Esc with its drawing whole, nothing may
// escape to its caller, and the drawing must be closed once the command has ended, its lines and
// spaces forgotten by the session. Run under AddressSanitizer, a command that went on indexing
// the objects of a closed drawing fails here.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "acad/drawing_feedback.h"
#include "cad/dxf/dxf_file.h"
#include "profile/designer/commands/designer_commands.h"
#include "profile/designer/designer.h"
#include "profile/output/draw_panel.h"
#include "road_support.h"

namespace duvra::e2e {
namespace {

// The session at a point of the road, to run a command from again and again: the drawing as a
// file, the tables by value and the loaded lines by handle (handles survive a save and a load).
class SessionSnapshot {
 public:
  SessionSnapshot(session::Session& session, fs::path file) : file_(std::move(file)) {
    dxf::SaveDxf(*session.drawing.acadDoc, file_.string());
    drawing_ = session.drawing;
    network_ = session.network;
    engine_ = session.engine;
    criteria_ = session.criteria;
    settings_ = session.settings;
    panel_ = session.panel;
    for (const cad::Line* line : session.drawing.lineObjects)
      handles_.push_back(line != nullptr ? line->Handle() : 0);
  }

  // The drawing read again and made the session's, the tables as they were.
  cad::Document& Restore(session::Session& session) const {
    cad::Document& document = session.cad.Documents().Adopt(dxf::LoadDxf(file_.string()).document);
    session.network = network_;
    session.engine = engine_;
    session.criteria = criteria_;
    session.settings = settings_;
    session.panel = panel_;
    session.drawing = drawing_;
    acad::DrawingSession& drawing = session.drawing;
    drawing.acadApp = &session.cad;
    drawing.acadDoc = &document;
    drawing.modelSpace = &document.ModelSpace();
    drawing.paperSpace = &document.PaperSpace();
    drawing.lineObjects.clear();
    for (const cad::HandleId handle : handles_) {
      cad::Entity* entity = handle != 0 ? document.EntityFromHandle(handle) : nullptr;
      drawing.lineObjects.push_back(entity != nullptr && entity->Type() == cad::EntityType::Line
                                        ? static_cast<cad::Line*>(entity)
                                        : nullptr);
    }
    return document;
  }

 private:
  fs::path file_;
  acad::DrawingSession drawing_;
  model::NetworkTables network_;
  engine::EngineState engine_;
  model::ProjectCriteria criteria_;
  model::SettingsTables settings_;
  model::PanelState panel_;
  std::vector<cad::HandleId> handles_;
};

// The looks a trial closes at: every look of the command's first and last stretch and an even
// spread between, which still meets each of its loops; every look of the command with
// DUVRA_FULL_CLOSE_SWEEP=1 (some thousands of trials, many minutes).
std::vector<std::int64_t> LooksToCloseAt(std::int64_t looks) {
  std::vector<std::int64_t> at;
  constexpr std::int64_t kEnds = 12, kBetween = 40;
  const char* full = std::getenv("DUVRA_FULL_CLOSE_SWEEP");
  if (looks > 2 * kEnds + kBetween && (full == nullptr || std::string(full) != "1")) {
    for (std::int64_t k = 1; k <= kEnds; ++k) at.push_back(k);
    for (std::int64_t k = 1; k <= kBetween; ++k)
      at.push_back(kEnds + k * (looks - 2 * kEnds) / (kBetween + 1));
    for (std::int64_t k = looks - kEnds + 1; k <= looks; ++k) at.push_back(k);
    return at;
  }
  for (std::int64_t k = 1; k <= looks; ++k) at.push_back(k);
  return at;
}

// A command run: its set-up, then `start` just before the command itself, then the command.
using CommandRun = std::function<void(const std::function<void()>& start)>;

struct CommandUnderClose {
  std::string name;
  const SessionSnapshot* from;
  CommandRun run;
};

class CloseDuringCommands : public Road {
 protected:
  // Closes every drawing the session left open, so that the next trial starts from one.
  static void CloseAll(session::Session& session) {
    const std::vector<cad::Document*> open(session.cad.Documents().begin(),
                                           session.cad.Documents().end());
    for (cad::Document* document : open) session.cad.Documents().Close(*document);
  }

  // Runs the command once to count its looks, then once more for every look LooksToCloseAt
  // chooses, the drawing's close asked for at that look. Gives the number of looks closed at.
  std::size_t CloseAtEveryLook(Program& program, const CommandUnderClose& command) {
    SCOPED_TRACE(command.name);
    session::Session& session = program.session;
    RecordingUi& ui = program.ui;
    CloseAll(session);
    command.from->Restore(session);
    command.run([&] { ui.looks = 0; });
    const std::int64_t looks = ui.looks;
    EXPECT_GT(looks, 0) << "the command never looked at the windows";
    if (looks == 0) return 0;
    ui.Said();
    const std::vector<std::int64_t> trials = LooksToCloseAt(looks);
    std::size_t closedTrials = 0;
    for (const std::int64_t at : trials) {
      CloseAll(session);
      cad::Document& document = command.from->Restore(session);
      bool asked = false;
      const auto start = [&] {
        ui.looks = 0;
        ui.whileLooking = [&] {
          if (ui.looks != at || document.IsClosed()) return;
          session.cad.Documents().Close(document);
          asked = true;
        };
      };
      EXPECT_NO_THROW(command.run(start)) << "closed at look " << at << " of " << looks;
      ui.whileLooking = nullptr;
      // The screen's pictures follow the session's own clock, which the test sets: every run of
      // the command up to a close looks as often as the counting run did.
      EXPECT_TRUE(asked) << "look " << at << " of " << looks << " never came (" << ui.looks
                         << " looks)";
      ++closedTrials;
      EXPECT_TRUE(document.IsClosed()) << "closed at look " << at << " of " << looks;
      EXPECT_FALSE(document.CloseRequested());
      EXPECT_FALSE(session.drawing.DrawingOpen());
      EXPECT_TRUE(session.drawing.lineObjects.empty());
      for (const std::string& message : ui.messages) {
        EXPECT_EQ(message.find("closed"), std::string::npos)
            << "closed at look " << at << " of " << looks << ": " << message;
      }
      ui.Said();
      if (HasFailure()) break;  // one look's report is enough
    }
    std::cout << command.name << ": closed at " << closedTrials << " of " << looks << " looks\n";
    return closedTrials;
  }
};

TEST_F(CloseDuringCommands, TheDrawingClosesAfterTheCommandAtEveryLook) {
  Program program(drawing_, folder_ / "duvra.cfg");
  session::Session& session = program.session;
  RecordingUi& ui = program.ui;
  // A second passes between any two looks at the clock: every sheet that Draw All may show is
  // shown, in every run alike.
  std::chrono::steady_clock::time_point screenTime{};
  session.drawing.screenClock = [&screenTime] { return screenTime += std::chrono::seconds(1); };
  program.Click(Control::Start);
  const SessionSnapshot started(session, folder_ / "started.dxf");
  program.Click(Control::Edit);
  program.Click(Control::Match);
  const SessionSnapshot matched(session, folder_ / "matched.dxf");
  std::string transcript;
  for (Control step : {Control::ByLen, Control::Mhname, Control::ElvSet, Control::Gelv,
                       Control::Region, Control::GetData, Control::Project}) {
    program.Click(step);
  }
  ASSERT_EQ(program.view.projectFormsShown, 1) << ui.Said();
  program.TypeCriteria();
  program.DiameterAndSolve(transcript);
  ASSERT_FALSE(HasFatalFailure());
  const SessionSnapshot solved(session, folder_ / "solved.dxf");

  const auto click = [&](Control control) {
    return [&program, control](const std::function<void()>& start) {
      start();
      program.Click(control);
    };
  };
  // The profile designer opened on the solved network, then one of its commands.
  const auto inDesigner = [&](const std::function<void(profile::designer::DesignerTools&)>& use) {
    return [&session, &ui, use, this](const std::function<void()>& start) {
      acad::DrawingFeedback feedback(session.drawing, ui);
      profile::designer::Designer designer(session, feedback,
                                           model::ProgramFolders{folder_, folder_});
      ASSERT_TRUE(designer.Open()) << ui.Said();
      profile::output::DrawPanel draw(designer, session, ui, feedback);
      profile::designer::DesignerTools tools{designer, session, ui, feedback, draw};
      start();
      use(tools);
    };
  };
  const auto drawAll = [&](profile::designer::DesignerTools& tools) {
    tools.draw.Open();
    ui.point = ui::Point{1000.0, 2000.0, 0.0};
    tools.draw.DrawAllSheets();
    ui.point.reset();
    tools.draw.Close();
  };
  const auto writeBack = [](profile::designer::DesignerTools& tools) {
    using profile::designer::DesignerCommand;
    profile::designer::RunDesignerCommand(
        profile::designer::FindDesignerCommand(DesignerCommand::SetDwg), tools);
  };
  program.view.fields[Field::ValueBox].text = "1";  // DS Block on the main lines
  const std::vector<CommandUnderClose> commands = {
      {"Edit", &started, click(Control::Edit)},
      {"By Len", &matched, click(Control::ByLen)},
      {"Set Data", &solved, click(Control::SetData)},
      {"DS Block", &solved, click(Control::DsBlock)},
      {"SetDataBlock", &solved, click(Control::SetDataBlock)},
      {"Set Sheet", &solved, click(Control::SetSheet)},
      {"the write-back", &solved, inDesigner(writeBack)},
      {"Draw All", &solved, inDesigner(drawAll)},
  };
  std::size_t closed = 0;
  for (const CommandUnderClose& command : commands) {
    closed += CloseAtEveryLook(program, command);
    if (HasFailure()) break;
  }
  std::cout << "closed at " << closed << " looks of " << commands.size() << " commands\n";
  RecordProperty("looks_closed_at", static_cast<int>(closed));
}

}  // namespace
}  // namespace duvra::e2e
