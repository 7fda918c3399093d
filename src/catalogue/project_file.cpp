/*
 * Builds the project text and the coordinate text in memory, then replaces the two files on disk.
 * LineWriter collects a text item by item, while the section writers append title, diameter table,
 * criteria and lines in that fixed order. The finished project text is converted to Windows-1252
 * in one step. A write failure travels as a system errno, is translated to the numbers that
 * FileErrorMessage takes, and ends in a single message.
 */
#include "catalogue/project_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "support/disk_file.h"
#include "support/encoding.h"
#include "support/numbers.h"

namespace duvra::catalogue {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kCoordinateExtension = ".cor";

// The order in which a diameter row's auxiliary values are printed: 22 items from 21 values.
constexpr std::array<int, 22> kAuxiliaryOrder = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                 11, 12, 13, 14, 15, 17, 19, 16, 18, 11, 20};

// One text line built item by item: texts as they stand, numbers in their print form (sign or
// blank, digits, one blank), unset criteria as nothing.
class LineWriter {
 public:
  // Returns the writer itself, as the other appending methods do, so that one output line can be
  // written as one chain.
  LineWriter& Text(std::string_view text) {
    out_ += text;
    return *this;
  }
  LineWriter& Comma() { return Text(","); }
  template <typename T>
  LineWriter& Number(T value) {
    return Text(support::PrintNumber(value));
  }
  // An unset criterion adds no characters, not even a separator, so the next item follows
  // directly; a criterion set to 0 is printed.
  LineWriter& Number(const model::CriteriaNumber& value) { return value ? Number(*value) : *this; }
  LineWriter& Numbers(std::initializer_list<float> values) {
    for (float value : values) Number(value);
    return *this;
  }
  LineWriter& Criteria(std::initializer_list<const model::CriteriaNumber*> values) {
    for (const model::CriteriaNumber* value : values) Number(*value);
    return *this;
  }
  LineWriter& End() { return Text(kLineEnd); }

  const std::string& Result() const { return out_; }

 private:
  std::string out_;
};

void WriteTitle(LineWriter& out, const model::ProjectCriteria& c) {
  // An empty title still writes its line end, which keeps each later title on its own line number.
  for (const std::string* line : {&c.projectName, &c.designerName, &c.projectDate, &c.titleLine4,
                                  &c.titleLine5, &c.firstSheetNumber, &c.titleRow5}) {
    out.Text(*line).End();
  }
}

void WriteDiameterTable(LineWriter& out, const model::NetworkTables& network) {
  // Rows count from 1, and the cap keeps the loop within the table's maximum.
  const int count = std::min(network.diameterCount, model::NetworkTables::kMaxDiameterCount);
  for (int i = 1; i <= count; ++i) {
    const model::DiameterRow& row = network.diameterTable[i];
    // The last row carries the end mark itself: three rows are tagged dia, dia, end. A count of 0
    // writes no row and no mark.
    out.Text(i == count ? "end" : "dia").Comma();
    out.Numbers({row.diameter, row.minSlope, row.maxVelocity, row.maxHD, row.manningN,
                 row.pipePrice, row.pipeConsCost, row.mhConsCost})
        .End();
    const model::DiameterAuxRow& aux = network.diameterAuxTable[i];
    // After value 15 the order is 17, 19, 16, 18, then 11 a second time and 20, which is how 21
    // values give 22 items.
    for (int k : kAuxiliaryOrder) out.Number(aux.values[k]);
    out.End();
  }
}

void WriteCriteria(LineWriter& out, const model::ProjectCriteria& c,
                   const model::PanelState& panel) {
  out.Number(c.excelInflow).Number(c.infiltrationType);
  // The type just printed decides what follows on the same line: type 3 adds four curve numbers,
  // type 4 and the types below 3 add two.
  if (c.infiltrationType == 3) {
    out.Criteria(
           {&c.infiltCurveArea1, &c.infiltCurveValue1, &c.infiltCurveArea2, &c.infiltCurveValue2})
        .End();
  } else if (c.infiltrationType < 3 || c.infiltrationType == 4) {
    out.Criteria({&c.infiltrationEnd, &c.infiltrationFirst}).End();
  }
  // Any other infiltration type leaves the line open: the population items follow on it.

  out.Number(c.lpcd1).Number(c.connect1).Number(c.population1Type);
  // Types 3 and 13 put their four curve numbers on this same line; for other types the line ends
  // after the type number.
  if (c.population1Type == 3 || c.population1Type == 13) {
    out.Criteria(
        {&c.pop1CurveArea1, &c.pop1CurveDensity1, &c.pop1CurveArea2, &c.pop1CurveDensity2});
  }
  out.End();

  out.Number(c.lpcd2).Number(c.connect2).Number(c.population2Type);
  if (c.population2Type == 3) {
    out.Criteria(
        {&c.pop2CurveArea1, &c.pop2CurveDensity1, &c.pop2CurveArea2, &c.pop2CurveDensity2});
  }
  out.End();

  // Numbers bring their own blanks, but the text item does not, so commas set it off on both
  // sides.
  out.Criteria({&c.groundWaterLevel, &c.minCover, &c.mhHeadloss, &c.minVelocity})
      .Comma()
      .Text(c.nVariable)
      .Comma()
      .Number(c.qAddIsTotal)
      .End();
  // The panel's diameter choice sits between factors 2 and 3; the next line has minHD in the same
  // place.
  out.Criteria({&c.stormC1, &c.factorRow1[1], &c.factorRow1[2]})
      .Number(panel.diaSelect)
      .Criteria({&c.factorRow1[3], &c.factorRow1[4], &c.factorRow1[5], &c.factorRow1[6]})
      .End();
  out.Criteria({&c.stormC2, &c.factorRow2[1], &c.factorRow2[2], &c.minHD, &c.factorRow2[3],
                &c.factorRow2[4], &c.factorRow2[5], &c.factorRow2[6]})
      .End();
  // The comma is written even when the return period is unset, so the line then begins with it.
  out.Number(c.returnPeriod)
      .Comma()
      .Criteria({&c.stormA1, &c.stormB1, &c.runoffC, &c.minConcTime, &c.inletTime, &c.areaCoef,
                 &c.midConcTime, &c.stormA2, &c.stormB2})
      .End();
}

// Lines 1..lineCount, as far as the table holds them.
int WrittenLineCount(const model::NetworkTables& network) {
  // Element 0 is unused, so a table of 4 elements holds 3 lines, and a line count of 5 yields 3.
  // An empty table gives -1, which is raised to 0 because std::clamp needs an upper bound no lower
  // than its lower one.
  const auto held = static_cast<std::int64_t>(network.sewerLines.size()) - 1;
  return static_cast<int>(
      std::clamp<std::int64_t>(network.lineCount, 0, std::max<std::int64_t>(held, 0)));
}

void WriteLines(LineWriter& out, const model::NetworkTables& network) {
  const int count = WrittenLineCount(network);
  for (int i = 1; i <= count; ++i) {
    const model::SewerLine& line = network.sewerLines[i];
    out.Text("l").Comma().Text(line.fromManhole.Text()).Comma().Text(line.toManhole.Text()).Comma();
    out.Numbers({line.area1, line.pop1, line.qAdd, line.slope, line.diameter, line.area2, line.pop2,
                 line.groundUp, line.groundDown, line.length, line.minCover});
    out.Comma().Text(line.status.Text());
    // The concentration time is an optional last item; without a positive value the line ends
    // after the status.
    if (line.concTime > 0.0f) out.Comma().Number(line.concTime);
    out.End();
  }
}

// Writes the file whole or not at all. Returns 0, or the system error (errno) that stopped it.
int ReplaceFile(const std::string& path, const std::string& bytes) {
  try {
    support::ReplaceFile(path, bytes);
  } catch (const support::ReplaceFileError& failure) {
    // A failure that carries no errno must not return 0, which callers read as success, so it is
    // reported as EISDIR.
    return failure.Error() != 0 ? failure.Error() : EISDIR;
  }
  return 0;
}

}  // namespace

std::string ProjectFileText(const model::NetworkTables& network,
                            const model::ProjectCriteria& criteria,
                            const model::PanelState& panel) {
  LineWriter out;
  WriteTitle(out, criteria);
  WriteDiameterTable(out, network);
  WriteCriteria(out, criteria, panel);
  WriteLines(out, network);
  // Converting the joined text once covers names, titles and statuses alike.
  return support::Utf8ToWindows1252(out.Result());
}

std::string CoordinateFileText(const model::NetworkTables& network) {
  LineWriter out;
  // Using the same count as the project file keeps the coordinate rows matched one to one, in
  // order, with its line rows.
  const int count = WrittenLineCount(network);
  for (int i = 1; i <= count; ++i) {
    const model::SewerLine& line = network.sewerLines[i];
    out.Text("MHB").Comma().Number(line.x1).Comma().Number(line.y1).Comma().Number(line.x2).Comma();
    out.Number(line.y2).End();
  }
  return out.Result();
}

std::string FileErrorMessage(int errorNumber) {
  switch (errorNumber) {
    case 51: return "Internal error";
    case 52: return "Bad file name or number";
    case 53: return "File NOT found";
    case 54: return "Bad file mode";
    case 55: return "File already open";
    case 56: return "FIELD statement active";
    case 57: return "Device I/O error";
    case 58: return "File already exists";
    case 59: return "Bad record length";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 63: return "Bad record number";
    // The numbers 67, 75 and 76 from FileErrorNumber have no text here, so ENOENT ends as "Error #
    // = 76", while ENOSPC becomes 61 and reads "Disk full".
    default: return "Error # = " + std::to_string(errorNumber);
  }
}

// Meant for real failures only: 0 would fall through to the default and come out as 57.
int FileErrorNumber(int systemError) {
  switch (systemError) {
    case ENOSPC:
    case EDQUOT: return 61;  // disk full
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return 52;  // bad file name
    case ENOENT:
    case ENOTDIR: return 76;  // path not found
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY: return 75;  // path or file access error
    case EMFILE:
    case ENFILE: return 67;  // too many files
    default: return 57;      // device I/O error
  }
}

void WriteProjectFile(command::Feedback& feedback, const model::NetworkTables& network,
                      const model::ProjectCriteria& criteria, const model::PanelState& panel,
                      std::string_view name, std::string_view directory) {
  // The two parts are joined as they stand, so the directory must already end with its separator.
  const std::string projectPath = std::string(directory) + std::string(name);
  const std::string coordinatePath = panel.projectStem + std::string(kCoordinateExtension);
  int failure = ReplaceFile(projectPath, ProjectFileText(network, criteria, panel));
  // The coordinate file is tried only after the project file has been replaced. If this second
  // step fails, the new project file stays in place.
  if (failure == 0) failure = ReplaceFile(coordinatePath, CoordinateFileText(network));
  if (failure != 0) feedback.ShowMessage(FileErrorMessage(FileErrorNumber(failure)));
}

}  // namespace duvra::catalogue
