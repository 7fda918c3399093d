#pragma once
// The project text file and the coordinate file: the whole project (title, diameter table,
// criteria and every line) and the lines' end points, as two text files of CRLF lines in
// Windows-1252. Nothing in the program reads them back.

#include <string>
#include <string_view>

#include "command/feedback.h"
#include "model/network.h"
#include "model/panel_state.h"
#include "model/project_criteria.h"

namespace duvra::catalogue {

// The project file's bytes: seven title lines, two lines per diameter row, seven criteria lines
// and one line per sewer line.
std::string ProjectFileText(const model::NetworkTables& network,
                            const model::ProjectCriteria& criteria, const model::PanelState& panel);
// The coordinate file's bytes: one line per sewer line with its start and end point.
std::string CoordinateFileText(const model::NetworkTables& network);

// The message a failed write shows for a file error number.
std::string FileErrorMessage(int errorNumber);
// The file error number of a system error (errno) met while writing.
int FileErrorNumber(int systemError);

// Writes the project file at `directory` followed directly by `name` (the directory ends with its
// own separator, or is empty for the working directory) and the coordinate file at the panel's
// `projectStem` followed by ".cor". Each file is replaced whole or left as it was: a failure shows
// its message and ends the writing, leaving no partly written file behind.
void WriteProjectFile(command::Feedback& feedback, const model::NetworkTables& network,
                      const model::ProjectCriteria& criteria, const model::PanelState& panel,
                      std::string_view name, std::string_view directory);

}  // namespace duvra::catalogue
