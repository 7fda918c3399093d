#pragma once
// How the panel calls a command: every command function has the signature of CommandFunction. It
// gets the session, the user-interface service and the panel's option fields as they stand when
// the button is pressed, and hands back in a reply what the panel is to show afterwards.

#include <optional>
#include <string>
#include <vector>

#include "command/outcome.h"
#include "session/session.h"
#include "ui/service.h"

namespace duvra::session {

// The panel's option fields that commands read.
struct CommandInput {
  std::string sewerLayer;  // the sewer layer list
  std::string package;     // the package list: "All" or a package name
  std::string valueBox;    // the value box
  int latnameOption = 0;   // lateral naming option (index in its list)
  int mhnameOption = 0;    // manhole naming option (index in its list)
  bool simulate = false;   // "Simulate" ticked
  std::string invertBase;  // the box beside " C INV"
};

// The tables the panel opens in the table window.
enum class TableRequest { None, Sewer, Diameter, Output, Lateral };

// What the panel shows after a command; members left empty leave the panel as it is.
struct CommandReply {
  // The sewer layers and the open drawings for their lists, and the active drawing's name.
  std::optional<std::vector<std::string>> sewerLayers;
  std::optional<std::vector<std::string>> documents;
  std::optional<std::string> activeDocument;
  // Dia Select (1..5; 0 clears the list) and System read from the drawing, chosen in their lists
  // as a user chooses them (which writes them back into the drawing).
  std::optional<int> chosenDiaSelect;
  std::optional<int> chosenSystem;
  // The network loaded is one package (true) or a whole network (false).
  std::optional<bool> packageLoaded;
  // The package list's entries; packagesComplete: the scan ran to its end.
  std::optional<std::vector<std::string>> packageNames;
  bool packagesComplete = false;
  // Open the project form.
  bool showProjectForm = false;
  // Open the import window ("Syncronize with Excel ").
  bool showImportForm = false;
  // Open the profile designer's window on the solved network.
  bool showProfileDesigner = false;
  // Open the table window with this table.
  TableRequest showTable = TableRequest::None;
  // Show the as-built window.
  bool showAsbuiltWindow = false;
  // Open the output configuration window.
  bool showOutputConfig = false;
  // Guide highlight frames lit beside the one of the command's own step.
  std::vector<int> litFrames;
  // Choose the package list's first entry ("All").
  bool firstPackageChosen = false;
  // The invert base shown on the panel.
  std::optional<std::string> invertBase;
};

using CommandFunction = command::Outcome (*)(Session& session, ui::Service& ui,
                                             const CommandInput& input, CommandReply& reply);

}  // namespace duvra::session
