#pragma once
// The infiltration table window's contents: twenty area classes with their B and C boxes
// (Infilt = B * Area + C, l/s), the file "Infiltration.txt" that "Save Data" writes, and the
// coefficients the design takes from it. The same window shows a tabulated density curve.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "command/feedback.h"
#include "model/project_criteria.h"
#include "model/settings.h"
#include "ui/service.h"

namespace duvra::project {

inline constexpr int kInfiltrationRows = 20;
inline constexpr std::string_view kInfiltrationFileName = "Infiltration.txt";

// The built-in texts of the rows: area captions and the B and C boxes.
extern const std::array<std::string_view, kInfiltrationRows> kAreaCaptions;
extern const std::array<std::string_view, kInfiltrationRows> kDefaultBTexts;
extern const std::array<std::string_view, kInfiltrationRows> kDefaultCTexts;

struct InfiltrationRow {
  std::string areaCaption;
  std::string b;
  std::string c;
  bool bVisible = true;
};

// The file's bytes for the rows: per row the leading numbers of B and C, each printed with its
// sign place and a blank after it, the line ended by CR LF.
std::string InfiltrationFileText(const std::array<InfiltrationRow, kInfiltrationRows>& rows);

class InfiltrationTable {
 public:
  // The built-in captions and texts.
  InfiltrationTable();

  std::array<InfiltrationRow, kInfiltrationRows>& Rows() { return rows_; }
  const std::array<InfiltrationRow, kInfiltrationRows>& Rows() const { return rows_; }

  // Opening the window: the captions are the built-in ones and the boxes show the coefficients
  // the design uses now (the built-in texts where they are the built-in values).
  void ShowCoefficients(const model::ProjectCriteria& criteria);
  // "Set Defult": every caption and box back to the built-in text of the infiltration table.
  void SetDefaults();
  // The rows are about to show a tabulated density curve (areas and densities), not
  // coefficients, until the coefficients or the defaults are shown again.
  void ShowDensityCurve() { showsDensityCurve_ = true; }
  bool ShowsDensityCurve() const { return showsDensityCurve_; }
  // "Save Data": writes the file where the program's files are written (replacing it through a
  // temporary file) and says so; a failure shows its description. True when written. A density
  // curve is not written: the message says so. `ui` asks before a read-only file is replaced.
  bool SaveData(ui::Service& ui, command::Feedback& feedback,
                const model::ProgramFolders& folders) const;
  // "Close": every box must be a number; then the coefficients are stored and the window may
  // close (true). Otherwise the message names the first box that is not, and nothing is stored.
  // A density curve stores nothing and the window may close.
  bool StoreCoefficients(model::ProjectCriteria& criteria, command::Feedback& feedback) const;

 private:
  std::array<InfiltrationRow, kInfiltrationRows> rows_;
  bool showsDensityCurve_ = false;
};

// Reads "Infiltration.txt" (the user's copy, else the one beside the program) into the
// criteria's coefficients, so the design starts from the last saved table. No file leaves the
// built-in values; a file that is not twenty lines of two numbers is not used, and the message
// says why. Returns an empty text otherwise.
std::string LoadInfiltrationFile(model::ProjectCriteria& criteria,
                                 const model::ProgramFolders& folders);

}  // namespace duvra::project
