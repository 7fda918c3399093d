/*
 * Assigns consecutive profile positions to the lines of each branch and groups them into bands on
 * sheets. Run resets the branch marks and spans, then either gives each branch its own sheet or
 * lets RunBands fill bands up to the length limit. PlaceBranch walks a branch upstream and PutLine
 * records each line, while CloseBand moves on to the next band or sheet. A branch's
 * `firstPosition` of 0 means it is not placed yet, so the reset must come before any placing.
 */
#include "engine/sheet_layout.h"

#include <string>

#include "engine/branch_table.h"
#include "support/numbers.h"

namespace duvra::engine {

int32_t BandLengthLimit(const EngineSettings& settings) {
  switch (settings.sheetLayoutType) {
    case 0: return 700;
    case 2: return 280;
    // Type 3 has no fixed limit: it takes the `rotation` setting, held within the 16-bit range.
    case 3: return support::ClampToInt16(static_cast<double>(settings.rotation));
    default: return 1400;
  }
}

int32_t BranchAllowance(const EngineSettings& settings) {
  return settings.sheetLayoutType == 2 || settings.sheetLayoutType == 4 ? 60 : 50;
}

namespace {

// The working values of one layout run.
class SheetLayout {
 public:
  explicit SheetLayout(EngineContext& ctx) : ctx_(ctx) {}

  void Run(int16_t mode) {
    EngineState& state = ctx_.state;
    state.sheetNumber = "1";
    sheetNumber_ = 1;
    const EngineSettings settings = ctx_.SheetSettings();
    state.sheetScale = settings.divideLength == 0.0f ? 0.5 : settings.divideLength;
    for (int32_t b = 1; b <= state.branchCount; ++b) {
      Row(b).bandStartFlag = 1;
      Row(b).firstPosition = 0;
    }
    state.sheetSpans.assign(1, SheetSpan{});
    if (mode == 1) {
      RunOwnSheetPerBranch();
      return;
    }
    // Only a scale of exactly 0.5 puts two bands on a sheet. With any other scale all lines go
    // into band B and band A stays 0.
    twoBands_ = state.sheetScale == 0.5;
    firstBand_ = twoBands_;
    limit_ = BandLengthLimit(ctx_.SheetSettings());
    allowance_ = BranchAllowance(ctx_.SheetSettings());
    RunBands();
    // A band still open at the end gets its last position, so no band reads as unclosed.
    if (lines_ > 0) BandLast() = position_;
    for (int32_t b = 1; b <= state.branchCount; ++b) {
      if (Row(b).firstPosition == 0) ctx_.feedback.ShowMessage("Error in sheetting");
    }
    state.sheetCount = CountSheets();
  }

 private:
  BranchRow& Row(int32_t b) { return ctx_.state.branches[static_cast<size_t>(b)]; }
  SheetSpan& Span() { return ctx_.state.sheetSpans[static_cast<size_t>(sheet_)]; }
  int32_t& BandFirst() { return firstBand_ ? Span().bandAFirst : Span().bandBFirst; }
  int32_t& BandLast() { return firstBand_ ? Span().bandALast : Span().bandBLast; }
  double LastLineLength(int32_t b) {
    const int32_t last = Row(b).lastLine;
    return IsLine(ctx_, last) ? ctx_.Result(last).distToBranchEnd : 0.0;
  }

  void StartNewSheet() {
    ++sheet_;
    ctx_.state.sheetSpans.emplace_back();
    ++sheetNumber_;
    ctx_.state.sheetNumber = std::to_string(sheetNumber_);
  }

  // Closes the current band; true when that started a new sheet.
  bool CloseBand() {
    BandLast() = position_;
    const bool wasSecond = !firstBand_;
    if (wasSecond) StartNewSheet();
    // With two bands, closing A opens B on the same sheet, and closing B opens A on a new one.
    // With one band, every close starts a new sheet. Callers must reset `bandLength_` and `lines_`
    // themselves, since the next PutLine sets the band's first position only when `lines_` becomes
    // 1.
    firstBand_ = wasSecond && twoBands_;
    return wasSecond;
  }

  void PutLine(int32_t u) {
    ++lines_;
    // Positions run on across bands and sheets. The link row with the position's number holds the
    // line placed there, whichever line that row otherwise describes.
    ++position_;
    if (ctx_.state.links.size() <= static_cast<size_t>(position_)) {
      ctx_.state.links.resize(static_cast<size_t>(position_) + 1);
    }
    ctx_.Link(position_).profileLine = u;
    if (lines_ == 1) BandFirst() = position_;
    ctx_.Result(u).sheetSpanIndex = static_cast<float>(sheet_);
    Span().sheetNo = static_cast<int32_t>(sheetNumber_);
    bandLength_ += ctx_.Line(u).length;
  }

  // Places branch x from its last line up to its first, cutting it across bands when needed.
  void PlaceBranch(int32_t x, bool cutIntoBands) {
    Row(x).firstPosition = position_ + 1;
    Row(x).sheetIndex = sheet_;
    int32_t u = Row(x).lastLine;
    // The step count ends the walk when links close on themselves.
    for (int32_t steps = 0; steps <= ctx_.LineCount() && IsLine(ctx_, u); ++steps) {
      // A line longer than the band fills a band of its own; an empty band is never closed.
      if (cutIntoBands && lines_ > 0 && bandLength_ + ctx_.Line(u).length > limit_) {
        CloseBand();
        bandLength_ = 0.0;
        lines_ = 0;
        branchesInBand_ = 1;
      }
      PutLine(u);
      // Taken after PutLine, which may resize `links` and would leave an earlier reference
      // dangling.
      const LineLink& link = ctx_.Link(u);
      const int32_t ownBranch = link.branchNo;
      const bool atFirstLine =
          ownBranch >= 1 && ownBranch <= ctx_.state.branchCount && u == Row(ownBranch).firstLine;
      if (atFirstLine || link.mainUpLine == 0) break;
      u = link.mainUpLine;
    }
  }

  bool Fits(int32_t b) {
    // With a limit of 700 and an allowance of 50, a band holding 300 m in two branches takes
    // another only if it is shorter than 300 m: 300 + 300 + 100 is not below 700.
    return b <= ctx_.state.branchCount && Row(b).firstPosition == 0 &&
           LastLineLength(b) + bandLength_ + branchesInBand_ * allowance_ < limit_;
  }

  void RunBands() {
    const int32_t count = ctx_.state.branchCount;
    // A branch that does not fit is passed over when one of the next two does, so the second pass
    // places those left behind.
    for (int pass = 1; pass <= 2; ++pass) {
      for (int32_t b = 1; b <= count; ++b) {
        // A branch within 100 m of the limit or beyond it starts a band of its own and is cut
        // where it overruns.
        if (LastLineLength(b) > limit_ - 100 && Row(b).firstPosition == 0) {
          if (bandLength_ > 0) {
            const bool newSheet = CloseBand();
            bandLength_ = 0.0;
            lines_ = 0;
            if (newSheet) branchesInBand_ = 1;
          }
          PlaceBranch(b, true);
        }
        bool placed = false;
        for (int32_t candidate : {b, b + 1, b + 2}) {
          if (Fits(candidate)) {
            ++branchesInBand_;
            PlaceBranch(candidate, true);
            placed = true;
            break;
          }
        }
        if (!placed && lines_ > 0) {
          CloseBand();
          bandLength_ = 0.0;
          lines_ = 0;
          branchesInBand_ = 0;
          // This cannot loop forever: the close sets `lines_` to 0, so another retry needs a newly
          // placed branch, and each branch is placed once.
          --b;  // the same branch again, now in a fresh band
        }
      }
    }
  }

  void RunOwnSheetPerBranch() {
    ctx_.state.sheetScale = 1.0;
    // Each branch goes into band B of its sheet; the first uses the sheet that Run has already
    // created.
    firstBand_ = false;
    for (int32_t b = 1; b <= ctx_.state.branchCount; ++b) {
      if (b > 1) StartNewSheet();
      lines_ = 0;
      PlaceBranch(b, false);
      BandLast() = position_;
    }
  }

  // Sheets that hold a band; a trailing row that the last close added empty is not a sheet.
  int32_t CountSheets() {
    const auto& spans = ctx_.state.sheetSpans;
    int32_t count = static_cast<int32_t>(spans.size());
    while (count > 1) {
      const SheetSpan& last = spans[static_cast<size_t>(count) - 1];
      if (last.bandAFirst != 0 || last.bandBFirst != 0) break;
      --count;
    }
    return count;
  }

  EngineContext& ctx_;
  bool twoBands_ = false;
  bool firstBand_ = false;
  int32_t limit_ = 0;
  int32_t allowance_ = 0;
  int32_t sheet_ = 0;
  // The number that state.sheetNumber spells, kept here so that placing a line reads no text.
  long long sheetNumber_ = 1;
  int32_t position_ = 0;
  double bandLength_ = 0.0;
  // Lines in the open band; 0 means it is empty and must not be closed.
  int32_t lines_ = 0;
  int32_t branchesInBand_ = 0;
};

}  // namespace

void LayOutProfileSheets(EngineContext& ctx, int16_t layoutMode) {
  EnsureLineTables(ctx);
  // Branch rows are numbered from 1, so the table must be larger than the branch count before Run
  // writes to it.
  if (ctx.state.branches.size() < static_cast<size_t>(ctx.state.branchCount) + 3) {
    ctx.state.branches.resize(static_cast<size_t>(ctx.state.branchCount) + 3);
  }
  SheetLayout(ctx).Run(layoutMode);
}

}  // namespace duvra::engine
