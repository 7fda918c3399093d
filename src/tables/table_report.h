#pragma once
// The table report ("Out To file"): every line of the solved network in the report tables T1 to
// T5, branch by branch in the order of the branch heads' lateral names, each table paged with
// its header, rules and optional 5-line dividers, written beside the drawing as "<name>.prn".

#include <cstdint>
#include <filesystem>
#include <vector>

#include "acad/acad_context.h"
#include "command/outcome.h"
#include "model/settings.h"

namespace duvra::tables {

// Rows of the report: every line once, branch by branch (heads in ascending order of their
// lateral names, equal names by index), each branch from its head downstream while the next
// line continues it. Lines that no walk reaches (inconsistent links) follow in index order.
std::vector<std::int32_t> TableReportLineOrder(const model::NetworkTables& network,
                                               const engine::EngineState& engine);

// Width in characters of a report column of catalogue code `code` (its sign ignored).
int TableReportColumnWidth(int code);

// The catalogue codes of one report table's columns, from the column lists' field of that table
// (1..5): the accepted slots in slot order, closed up over the others.
std::vector<int> TableReportColumns(const model::SettingsTables& settings, int table);

// The whole report: the column lists read again from the session's settings file (when it holds
// them), the line order, the file written (asked for when the drawing has no folder). Logs
// "Set outdata to file <name>" at the start and "Out to file..." at the end. Lists without a
// column write nothing and say so.
command::Outcome WriteTableReport(acad::AcadContext& context, const model::ProgramFolders& folders);

}  // namespace duvra::tables
