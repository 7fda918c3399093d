#pragma once
// The command panel's session state that the model and the engine read.

#include <cstdint>
#include <string>

namespace duvra::model {

struct PanelState {
  std::int32_t currentStep = 0;  // step of the command last started
  std::int32_t lastStep = 15;    // highest step the guide's Next may reach (15 at start-up)
  std::int16_t excelMode = 0;    // -1 once the network comes from Excel data, else 0
  std::string solveMode;         // "D" design, "S" simulate (keep the given inverts)
  std::int32_t diaSelect = 0;    // "Dia Select :" 1 (Low+) .. 5 (Large+); 0 is taken as 3
  std::int32_t systemType = 0;   // 0 Conventional, 1 Simplified, 2 SDGS, 3 Water
  std::int16_t upToDown = 0;     // -1 while "Up to Down" is ticked, else 0
  std::string settingsPath;      // settings file ("duvra.cfg" in the program folder)
  std::string projectStem;       // file-name stem of the project text files
  std::string projectDirectory;  // their folder with its separator; empty: the working folder
};

}  // namespace duvra::model
