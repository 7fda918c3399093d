#pragma once
// Attaching to the drawing and preparing it for sewer design: working layers and their colours,
// the project point, the default diameter circles, the project marker text with its default
// records, the block definitions and the "Lastdate" stamp. Everything but the layer colours is
// created only when missing.

#include "acad/drawing_session.h"
#include "cad/application.h"
#include "model/panel_state.h"
#include "command/feedback.h"

namespace duvra::acad {

// Takes the application's active document into the session and prepares it. Returns true when
// every step ran (lastStep is then 4); on a failure its description is shown with
// " Please open exist or new file" and false is returned (session.connected false).
// What Start shows once the drawing window holds the drawing.
std::string ConnectedMessage(const std::string& version);

bool ConnectAcad(cad::Application& application, DrawingSession& session, model::PanelState& panel,
                 command::Feedback& feedback);

// The six block definitions a prepared drawing holds ("sheetBlock", "Endblock", "swd", "MHB",
// "SW", "IN-OUT"); an existing definition is left as it is.
void DefineStandardBlocks(cad::Document& document);

}  // namespace duvra::acad
