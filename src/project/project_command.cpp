/*
 * Reads the project criteria from the drawing and asks the panel to show the project form, unless
 * that reading says not to.
 */
#include "project/project_command.h"

#include "acad/project_choices.h"
#include "project/project_record.h"

namespace duvra::project {

command::Outcome ProjectCommand(session::Session& session, ui::Service& ui,
                                const session::CommandInput&, session::CommandReply& reply) {
  auto context = session.Acad(ui);
  const ProjectReadResult read = ReadProjectCriteria(context);
  if (!read.showForm) return command::Outcome::Stopped;
  // A missing or out-of-range choice leaves the reply's chosenDiaSelect untouched.
  if (read.diaSelect && *read.diaSelect >= 1 && *read.diaSelect <= acad::kDiaSelectCount)
    reply.chosenDiaSelect = *read.diaSelect;
  reply.showProjectForm = true;
  return command::Outcome::Done;
}

}  // namespace duvra::project
