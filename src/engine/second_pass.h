#pragma once

// The second pass of the Solve, shared by its plain form and by the kept line designs: before
// each branch design, every line from the branch's first line down to the outfall is designed
// (the line walk), and the lines of the walk the branch design did not reach are put back.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/engine_context.h"
#include "engine/engine_state.h"
#include "support/numbers.h"

namespace duvra::engine {

// Results and links are rows of 4-byte numbers, without padding, so their bits are their values.
static_assert(sizeof(LineResult) == 17 * sizeof(float));
static_assert(sizeof(LineLink) == 11 * sizeof(int32_t));

// The lines of a branch's way down as they were before the second pass designed them. The
// branch design may stop at a line designed before (its diameter and crown meet): the lines below
// that point were re-sized without being laid again, so they go back to the design whose levels
// they still carry. A line never designed before keeps its new design.
class WayDown {
 public:
  void Prepare(int32_t lineCount) { marked_.assign(static_cast<size_t>(lineCount) + 1, 0); }

  void Remember(EngineContext& ctx, int32_t line) {
    lines_.push_back({line, ctx.Line(line), ctx.Result(line), ctx.Link(line)});
  }

  // Puts back the lines remembered that the branch design did not reach (`reached`), each as it
  // was first remembered; calls `putBack(line, sameLink)` for each, `sameLink` when its link (which
  // is not put back) is as remembered.
  template <typename PutBack>
  void PutBackUnreached(EngineContext& ctx, const std::vector<int32_t>& reached, PutBack putBack) {
    for (int32_t line : reached) Mark(line);
    for (const Remembered& r : lines_) {
      if (Marked(r.line)) continue;
      Mark(r.line);
      if (ctx.Link(r.line).dropIn != kDesignedMark) continue;
      ctx.Line(r.line) = r.record;
      ctx.Result(r.line) = r.result;
      putBack(r.line, support::SameBits(ctx.Link(r.line), r.link));
    }
    for (int32_t line : reached) Unmark(line);
    for (const Remembered& r : lines_) Unmark(r.line);
  }

  void Forget() { lines_.clear(); }
  // The last line remembered, as it was.
  const model::SewerLine& RecordBefore() const { return lines_.back().record; }
  const LineLink& LinkBefore() const { return lines_.back().link; }
  // The record of `line` as it was when remembered; nullptr when it was not.
  const model::SewerLine* Before(int32_t line) const {
    for (auto r = lines_.rbegin(); r != lines_.rend(); ++r) {
      if (r->line == line) return &r->record;
    }
    return nullptr;
  }

 private:
  struct Remembered {
    int32_t line;
    model::SewerLine record;
    LineResult result;
    LineLink link;
  };
  bool Marked(int32_t line) const {
    return line >= 1 && static_cast<size_t>(line) < marked_.size() &&
           marked_[static_cast<size_t>(line)] != 0;
  }
  void Mark(int32_t line) {
    if (line >= 1 && static_cast<size_t>(line) < marked_.size())
      marked_[static_cast<size_t>(line)] = 1;
  }
  void Unmark(int32_t line) {
    if (line >= 1 && static_cast<size_t>(line) < marked_.size())
      marked_[static_cast<size_t>(line)] = 0;
  }
  std::vector<Remembered> lines_;
  std::vector<uint8_t> marked_;  // by line: reached or put back, while putting back
};

// Kept line designs (kept_line_designs.cpp): the line walk's design of a line whose inputs are
// exactly those an earlier design of it met is not run again; what that design left stands in.
// And where the rest of a line walk would only repeat, design for design, what the last walk
// designed and then put back, the walk ends early and its lines below are designed from the kept
// designs only when the branch design comes to read them.
class KeptLineDesigns {
 public:
  virtual ~KeptLineDesigns() = default;
  // Designs `line` for the line walk, or writes into it what the kept design with its inputs left.
  virtual void DesignLineOfWalk(int32_t line) = 0;
  // Asked before the walk designs `line`: true when the walk ends here, its designs from `line`
  // down being those of the last walk (the working state is left as they would leave it).
  virtual bool WalkRepeatsFrom(int32_t line) = 0;
  // The branch design is about to read `line`: a line the walk ended above gets the design the
  // walk would have given it, remembered first as the walk remembers its lines.
  virtual void DesignLineLeftToBranch(int32_t line, WayDown& wayDown) = 0;
  // The branch design has come to the lines `reached`; the walk's lines are put back next.
  virtual void EndWalk(const std::vector<int32_t>& reached) = 0;
};
std::unique_ptr<KeptLineDesigns> KeepLineDesigns(EngineContext& ctx);

// The line walk: every line from `first` down to the outfall designed in turn, each remembered
// first (as far as there are lines: links closing on themselves end it). With `kept`, a kept
// design may stand in for each, and the walk may end early (see KeptLineDesigns).
void DesignWayDown(EngineContext& ctx, int32_t first, WayDown& wayDown, KeptLineDesigns* kept);

}  // namespace duvra::engine
