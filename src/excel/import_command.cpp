/*
 * Requests the import window through a flag in the reply alone, leaving session, ui and input
 * unused, so Done says nothing about an import.
 */
#include "excel/import_command.h"

namespace duvra::excel {

command::Outcome ImportWindowCommand(session::Session&, ui::Service&, const session::CommandInput&,
                                     session::CommandReply& reply) {
  reply.showImportForm = true;
  return command::Outcome::Done;
}

}  // namespace duvra::excel
