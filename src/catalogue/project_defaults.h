#pragma once
// The project criteria in a known state before a network and the project record are loaded
// from a drawing: the values the drawing's record may lack get their defaults, the title lines
// are emptied.

#include "model/network.h"
#include "model/project_criteria.h"
#include "model/settings.h"

namespace duvra::catalogue {

// Criteria not named here (water use, load and peak factors, infiltration and inflow, density
// curves, the sheet index, the other title lines) keep their values. The line count becomes 1;
// the line table is grown to hold that line when it is smaller, so that nothing reads beyond it.
void ResetProjectDefaults(model::ProjectCriteria& criteria, model::SettingsTables& settings,
                          model::NetworkTables& network);

}  // namespace duvra::catalogue
