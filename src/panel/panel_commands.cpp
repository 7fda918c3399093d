/*
 * Carries out the panel's Start and Get Data commands on the session and reports back through a
 * reply, without touching the panel itself. Start connects to the drawing, loads the settings and
 * collects the lists the panel offers; Get Data then reads the network from the drawing. Both tell
 * the user about progress and problems through the feedback object of the context. Their outcome
 * decides how much of the reply the panel applies, so the order in which reply fields are filled
 * matters.
 */
#include "panel/panel_commands.h"

#include <algorithm>
#include <exception>

#include "acad/connect.h"
#include "acad/drawing_helpers.h"
#include "acad/get_data.h"
#include "acad/log_text.h"
#include "acad/project_choices.h"
#include "acad/records.h"
#include "catalogue/project_defaults.h"
#include "command/guard.h"
#include "catalogue/settings_drawing.h"
#include "model/settings.h"
#include "support/fixed_text.h"

namespace duvra::panel {

using command::Outcome;

namespace {

// Both names are upper-cased for the comparison only; the list keeps the spelling of the drawing.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return support::UpperText(a) < support::UpperText(b);
}

std::vector<std::string> SewerLayers(cad::Document& document) {
  std::vector<std::string> layers;
  for (const cad::Layer& layer : document.Layers()) {
    if (acad::IsSewerLayerName(layer.Name())) layers.push_back(layer.Name());
  }
  // Stable, so names that differ only in case stay in drawing order. The first name matters most:
  // the panel selects it after a successful Start.
  std::stable_sort(layers.begin(), layers.end(), LessIgnoringCase);
  return layers;
}

Outcome AttachSteps(session::Session& session, command::Feedback& feedback,
                    session::CommandReply& reply) {
  if (!acad::ConnectAcad(session.cad, session.drawing, session.panel, feedback))
    return Outcome::Stopped;
  cad::Document& document = *session.drawing.acadDoc;
  document.SetActiveSpace(1);

  catalogue::CadSettingsDrawing settingsDrawing(document);
  const auto settings = model::LoadSettings(session.settings, session.panel.settingsPath,
                                            model::StandardProgramFolders(), &settingsDrawing);
  if (!settings.message.empty()) feedback.LogText(settings.message);

  // Filled in before the check for an empty list, because the panel shows the layer and document
  // lists even when the command ends as Stopped.
  reply.sewerLayers = SewerLayers(document);
  std::vector<std::string> names;
  for (const cad::Document* open : session.cad.Documents()) names.push_back(open->Name());
  reply.documents = names;
  if (const cad::Document* active = session.cad.ActiveDocumentOrNull())
    reply.activeDocument = active->Name();
  if (reply.sewerLayers->empty()) {
    feedback.ShowMessage(kNeedSewerLayer);
    return Outcome::Stopped;
  }
  return Outcome::Done;
}

}  // namespace

Outcome AttachDrawing(session::Session& session, ui::Service& ui, const session::CommandInput&,
                      session::CommandReply& reply) {
  auto context = session.Acad(ui);
  command::Feedback& feedback = context.feedback;
  // Declared outside the guarded steps so that the failure handler can see how far they got. A
  // failure while reading the project choices comes after this was set to Done, and so still
  // returns Done.
  Outcome attached = Outcome::Stopped;
  // A drawing attached stays attached (and its commands enabled) whatever came after.
  const auto attachedWhateverCame = [&](const std::exception& failure) {
    feedback.ShowMessage(acad::FailureText(failure));
    return attached;
  };
  return command::Guard(
      feedback,
      [&] {
        attached = AttachSteps(session, feedback, reply);
        if (attached != Outcome::Done) return attached;
        session.network.diameterTable[0].diameter = 0;
        if (const auto choices =
                acad::ReadProjectChoices(*session.drawing.acadDoc, session.panel, feedback)) {
          reply.chosenDiaSelect = choices->diaSelect;
          reply.chosenSystem = choices->systemType;
        }
        feedback.LogText("Start...");
        return attached;
      },
      attachedWhateverCame);
}

Outcome LoadNetwork(session::Session& session, ui::Service& ui, const session::CommandInput& input,
                    session::CommandReply& reply) {
  auto context = session.Acad(ui);
  command::Feedback& feedback = context.feedback;
  // The load replaces the tables only when the whole drawing was read; the reset of the
  // criteria before it is undone with them.
  const model::ProjectCriteria criteriaBefore = session.criteria;
  const model::SettingsTables settingsBefore = session.settings;
  const int32_t lineCountBefore = session.network.lineCount;
  catalogue::ResetProjectDefaults(session.criteria, session.settings, session.network);
  feedback.LogText("Get data");
  // Zero means nothing is chosen. The panel stores list index plus one, so 3 stands for the third
  // entry, "Medume".
  if (session.panel.diaSelect == 0) session.panel.diaSelect = 3;

  const acad::GetDataResult result =
      acad::GetData(context, acad::GetDataRequest{input.sewerLayer, input.package});
  // The defaults were set before the load, so an unfinished load has to put back the criteria, the
  // settings and the line count together.
  if (result.outcome != Outcome::Done) {
    session.criteria = criteriaBefore;
    session.settings = settingsBefore;
    session.network.lineCount = lineCountBefore;
    return result.outcome;
  }
  session.panel.excelMode = 0;  // the network now comes from the drawing
  // Chosen in its list as a user chooses it: that writes it into every marker text, so the
  // others agree with the one the load read.
  if (result.diaSelect && *result.diaSelect >= 1 && *result.diaSelect <= acad::kDiaSelectCount)
    reply.chosenDiaSelect = *result.diaSelect;
  reply.packageLoaded = result.packageMode;
  return Outcome::Done;
}

}  // namespace duvra::panel
