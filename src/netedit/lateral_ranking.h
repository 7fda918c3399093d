#pragma once
// Set-lateral, By Len and Mhname: one command that reads the linked network into work tables,
// ranks the arriving lines at every junction (by the head lines' colours or by the longest path),
// cuts the network into laterals and then either names and rebuilds the laterals or names the
// manholes along them.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "acad/acad_context.h"
#include "acad/records.h"
#include "netedit/netedit_common.h"
#include "netedit/naming_options.h"

namespace duvra::netedit {

// Runs the command on the session's drawing; `sewerLayer` is the panel's sewer layer. On a
// complete run `lineObjects` and the branch table hold the result; otherwise they stay as they
// were.
Outcome SetLateralsAndNames(acad::AcadContext& context, const std::string& sewerLayer,
                            NamingMode mode, NamingOption option);

inline constexpr std::string_view kMatchErrorText = "Match error";
inline constexpr std::string_view kLateralBlock = "Latblock";
inline constexpr std::string_view kLateralLayer = "Latral";

struct LateralOrderings;

// The work tables of one run, shared by its stages. Rows are line numbers 1..n; row 0 stays 0.
struct LateralRun {
  // Columns of a row of links. A column read from or written to the line's "MAA" record is the
  // position of its item there.
  enum Column : std::size_t {
    kOwn = acad::layouts::MaaItem(&acad::layouts::MaaFields::own),
    kDown = acad::layouts::MaaItem(&acad::layouts::MaaFields::down),
    kMainUp = acad::layouts::MaaItem(&acad::layouts::MaaFields::mainUp),
    kUp1 = acad::layouts::MaaItem(&acad::layouts::MaaFields::side1),
    kUp2 = acad::layouts::MaaItem(&acad::layouts::MaaFields::side2),
    kUp3 = acad::layouts::MaaItem(&acad::layouts::MaaFields::side3),
    kLevel = acad::layouts::MaaItem(&acad::layouts::MaaFields::lateralRank),
    kLateralNo = 8,
    kOrigin = acad::layouts::MaaItem(&acad::layouts::MaaFields::lateralOrigin),
  };
  struct Lateral {
    std::int32_t head = 0;  // first (upstream) line
    std::int32_t last = 0;  // last (downstream) line
    std::int32_t flag = 0;  // named (lateral build) or due to be walked (manhole naming)
  };

  LateralRun(acad::AcadContext& context, std::string sewerLayer, NamingMode mode,
             NamingOption option);

  acad::AcadContext& context;
  ui::Service& ui;
  cad::Document& document;
  std::string sewerLayer;
  NamingMode mode;
  NamingOption option;

  std::int32_t n = 0;
  std::vector<cad::Line*> lines;  // 0..n
  std::vector<std::array<std::int32_t, 10>> links;
  std::vector<std::string> names;       // lateral names
  std::vector<int> colours;             // the lines' colours as the run has set them
  std::vector<std::uint8_t> colourDue;  // set since the lines' colours were last written
  int maxColour = 0;
  std::vector<Lateral> laterals;  // 0..branchCount
  std::int32_t branchCount = 0;
  // The lines of every lateral in the order its numbering walk met them, from the head down, in
  // the order the laterals were numbered (the rows' order before any sorting): lateral number
  // k's from lateralStart[k] to before lateralStart[k + 1] (k = 1..branchCount).
  std::vector<std::int32_t> lateralLines;
  std::vector<std::int32_t> lateralStart;
  const LateralOrderings* orderings = nullptr;  // set for the run by the command
  // 1 for a line of a lateral (0..n): it is made again once named, and the new line alone is
  // given the records that name it; the old one keeps its own until it goes.
  std::vector<std::uint8_t> remade;
  // The names the lines' "MAA" records take: those given before the laterals are renamed by
  // outfall or flat, a renaming that reaches the lateral-name item of "SEWER" alone. Empty while
  // they are the names as they stand.
  std::vector<std::string> recordNames;
  // Set once Match has numbered the laterals made again: from then on the drawing holds the new
  // network, however the command ends.
  bool rebuilt = false;

  std::int32_t& At(std::int32_t line, Column column) {
    return links[static_cast<std::size_t>(line)][column];
  }
  std::int32_t Down(std::int32_t line) const { return Get(line, kDown); }
  std::int32_t MainUp(std::int32_t line) const { return Get(line, kMainUp); }
  std::int32_t LateralOf(std::int32_t line) const { return Get(line, kLateralNo); }
  std::string& Name(std::int32_t line) { return names[static_cast<std::size_t>(line)]; }
  // Lateral number k's lines from the head down, as the numbering walk met them (empty for a
  // number it did not give).
  std::span<const std::int32_t> LinesOfLateral(std::int32_t k) const {
    const auto at = static_cast<std::size_t>(k);
    if (k <= 0 || at + 1 >= lateralStart.size()) return {};
    return std::span<const std::int32_t>(lateralLines)
        .subspan(static_cast<std::size_t>(lateralStart[at]),
                 static_cast<std::size_t>(lateralStart[at + 1] - lateralStart[at]));
  }
  const std::string& RecordName(std::int32_t line) const {
    return (recordNames.empty() ? names : recordNames)[static_cast<std::size_t>(line)];
  }
  Lateral& LateralRow(std::int32_t k) { return laterals[static_cast<std::size_t>(k)]; }
  cad::Line& LineAt(std::int32_t line) const { return *lines[static_cast<std::size_t>(line)]; }
  bool IsLine(std::int32_t line) const { return line >= 1 && line <= n; }

  int ColourOf(std::int32_t line) const { return colours[static_cast<std::size_t>(line)]; }
  // Sets the line's colour in the table (a level past the colour range leaves it as it is);
  // WriteColours writes it to the line. The walks set a line's colour several times, reaching
  // the lines all over the drawing: the lines take the last one, in number order.
  void SetColour(std::int32_t line, int colour);
  void WriteColours();

  // Writes on `line` (line k of the run, or the line made in its place) the "MAA" items the run
  // holds for line k with its record name, and `sewerName` as the lateral name of "SEWER". The
  // two lists only lend their memory from line to line.
  void WriteNamedRecords(cad::Line& line, std::int32_t k, const std::string& sewerName,
                         cad::XData& maa, cad::XData& sewer) const;

  // The number of line `entity` found in the drawing by a search: its "MAA" item 1 when that
  // names this very line of the run, else 0.
  std::int32_t NumberOfFound(const cad::Entity& entity) const;

  // Counts the steps of a walk; past n steps the network holds a closed chain, which is marked
  // at the line where the walk gave up and stops the command.
  class Walk {
   public:
    explicit Walk(const LateralRun& run) : run_(run), limit_(run.n) {}
    void Step(std::int32_t line);

   private:
    const LateralRun& run_;
    std::int32_t limit_;
    std::int32_t steps_ = 0;
  };

 private:
  std::int32_t Get(std::int32_t line, Column column) const {
    return links[static_cast<std::size_t>(line)][column];
  }
};

// A closed chain met by a walk (the line where the walk gave up).
struct LoopFound {
  std::int32_t line;
};

// What By Len ranks by, rows 0..n (row 0 unused).
struct LengthNetwork {
  std::vector<std::int32_t> down;  // the next line downstream, 0 at an outfall
  std::vector<char> head;          // 1 for a head line (no main upstream line)
  std::vector<double> length;      // the line's length as the drawing reports it
};

// For every line the length of the longest chain that starts at a head line and runs down to and
// including it, to the nearest whole number (a half to the even neighbour); 0 for a line that no
// head line reaches. Throws LoopFound when the chain below a head line closes on itself, naming
// the line where a walk from the lowest-numbered such head would have given up.
std::vector<std::int32_t> LongestPathLengths(const LengthNetwork& network);

// Puts the lateral rows 1..B (their first and last lines; `flag` stays with the row) in
// descending order of the names of their head lines, as a selection that at each row i takes the
// greatest name among rows i..B: row i stays when it holds that name already, else the row of
// that name with the highest number is exchanged with row i.
void OrderLateralsByHeadName(std::vector<LateralRun::Lateral>& rows,
                             const std::vector<std::string>& names);

// The two orderings behind By Len and Set-lateral. The command takes the ones above; a test may
// hand it others to compare the drawings they lead to.
struct LateralOrderings {
  std::vector<std::int32_t> (*longestPaths)(const LengthNetwork&) = LongestPathLengths;
  void (*headNameOrder)(std::vector<LateralRun::Lateral>&,
                        const std::vector<std::string>&) = OrderLateralsByHeadName;
};

Outcome SetLateralsAndNames(acad::AcadContext& context, const std::string& sewerLayer,
                            NamingMode mode, NamingOption option,
                            const LateralOrderings& orderings);

// The stages after the ranking.
Outcome BuildLateralNames(LateralRun& run);         // names, levels, lateral blocks, records
Outcome OrderAndRecreateLaterals(LateralRun& run);  // order, renaming, re-creation, texts
Outcome NameManholes(LateralRun& run);              // manhole names along the laterals

}  // namespace duvra::netedit
