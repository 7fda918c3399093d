#pragma once
// The panel's command table: for every button that runs a command, what the panel does around it
// and the function it runs. Read it as the map from a button to its code.

#include <span>
#include <string_view>

#include "panel/controls.h"
#include "session/command_call.h"

namespace duvra::panel {

// What a command needs before it runs; the panel says what is missing instead of running it.
enum class Need {
  Nothing,
  Drawing,        // an attached drawing, shown in the drawing window
  Network,        // a loaded network: from the attached drawing, or from Excel data
  NetworkToDraw,  // a loaded network; the command attaches the drawing it draws into itself
  SolvedNetwork,  // a loaded network that Solve has designed to its end
  Lines,          // a network loaded from the attached drawing, with its lines' entities
};

// One row of the table. Columns:
//   control      the button (panel/controls.h)
//   step         the guided step it lights and makes current; 0 leaves the step as it is
//   need         checked after `invalidates`; when it fails the command does not run
//   invalidates  buttons disabled as soon as it is pressed (results it makes stale)
//   enables      buttons enabled when it ends Done
//   run          the command: a session::CommandFunction, in the subsystem that owns the work
//   escape       it runs as a long command (Esc latched, other input held back while it runs)
//   focusStart   the keyboard focus goes back to Start afterwards, however it ended
//   announce     a log line written as soon as it is pressed, before `need` is checked
//   disables     buttons disabled when it ends Done (commands it makes unavailable)
// A row without `run` is a control the panel handles itself (Simulate, Text Window).
struct CommandRow {
  Control control;
  int step = 0;
  Need need = Need::Nothing;
  std::span<const Control> invalidates = {};
  std::span<const Control> enables = {};
  session::CommandFunction run = nullptr;
  bool escape = true;
  bool focusStart = false;
  std::string_view announce = {};
  std::span<const Control> disables = {};
};

std::span<const CommandRow> CommandTable();
// The row of `control`, or null when it runs no command in this program.
const CommandRow* FindCommand(Control control);

}  // namespace duvra::panel
