#pragma once
// The panel's own commands, without windows: Start attaches the drawing, Get Data loads the network
// from it. Their signature is session::CommandFunction, as every entry of the command table.

#include <string_view>

#include "session/command_call.h"

namespace duvra::panel {

// Start: attaches the active drawing, reads the settings, and hands back the sewer layers, the
// open drawings and the project's choices stored in the drawing. Logs "Start..." when done.
command::Outcome AttachDrawing(session::Session& session, ui::Service& ui,
                               const session::CommandInput& input, session::CommandReply& reply);

// Get Data: the criteria to their defaults, then the network of the sewer layer (or one package)
// from the drawing. The tables change only when the whole drawing was read.
command::Outcome LoadNetwork(session::Session& session, ui::Service& ui,
                             const session::CommandInput& input, session::CommandReply& reply);

inline constexpr std::string_view kNeedSewerLayer =
    "The drawing has no sewer layer (a layer whose name begins with SEWER).";

}  // namespace duvra::panel
