#pragma once
// What Edit and Match share: how a command ended, the end-point coincidence test, layer names
// and the failure path of the drawing steps.

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acad/acad_context.h"
#include "command/feedback.h"
#include "command/guard.h"
#include "command/outcome.h"
#include "cad/pointer_table.h"
#include "cad/entity.h"
#include "cad/geometry.h"
#include "support/large_tables.h"

namespace duvra::netedit {

using command::Outcome;
using command::ProgressMeter;

// Two end points meet when they lie within 0.1 of each other in x and in y (strictly, each
// tested apart, z ignored): a square window, not a circle.
inline constexpr double kCoincidence = 0.1;
inline bool Coincide(const cad::Point3& a, const cad::Point3& b) {
  return std::abs(a.x - b.x) < kCoincidence && std::abs(a.y - b.y) < kCoincidence;
}

namespace layers {
inline constexpr std::string_view kEdit = "EDIT";
inline constexpr std::string_view kTemp = "TEMP";
inline constexpr std::string_view kDuplicates = "temp";
}  // namespace layers

// Layer names compare without regard to case.
bool SameLayer(std::string_view a, std::string_view b);

// The positions 0..n-1 of `points` in the order of their places on the plan (a Morton curve over
// their bounds; ties in position order): points near one another on the plan mostly come near
// one another. Searches of the plan index made in this order read nodes that the search before
// read, where the drawing's own order jumps across the plan.
std::vector<std::uint32_t> PlanOrder(const std::vector<cad::Point3>& points);

// Messages of the failure path.
inline constexpr std::string_view kMatchError = "Match Error";
inline constexpr std::string_view kOverflowMessage = "Overflow :Please change coordinadtes of PLAN";
inline constexpr std::string_view kDocumentNotActive = "Document not active";
using acad::kNeedDrawing;
// A failure that ends an Edit command: its text in a message box, the outcome a plain stop.
inline constexpr command::FailureReport kFailureStops{.reasonGiven = false};

// The failure path of Edit's drawing steps. A step that the drawing refuses with a type mismatch
// or a bad argument is skipped; an overflow ends the command; any other failure shows its
// description and offers Retry or Cancel, at most three attempts in all, then ends the command.
class FailurePath {
 public:
  static constexpr int kMaxAttempts = 3;

  explicit FailurePath(acad::AcadContext& context) : context_(context) {}

  // Runs the step; false when the command has to end. A template, not a std::function: the
  // steps run once per line and per line met, and most capture more than one would hold
  // without a block of its own.
  template <class Step>
  bool Run(Step&& step) {
    for (int attempt = 1;; ++attempt) {
      try {
        step();
        return true;
      } catch (const std::exception& failure) {
        switch (Handle(failure, attempt)) {
          case Next::Retry: continue;
          case Next::Skip: return true;
          case Next::End: return false;
        }
      }
    }
  }

 private:
  // What to do after one failed attempt: retry, skip the step, or end the command.
  enum class Next { Retry, Skip, End };
  Next Handle(const std::exception& failure, int attempt);

  acad::AcadContext& context_;
};

// A named selection set filled once per item: made once, emptied before each use and removed at
// the end, which leaves the drawing as making and deleting it per item would, without leaving a
// deleted set behind per item.
class ScratchSet {
 public:
  ScratchSet(cad::Document& document, std::string_view name) : document_(document), name_(name) {}
  ~ScratchSet();
  ScratchSet(const ScratchSet&) = delete;
  ScratchSet& operator=(const ScratchSet&) = delete;

  // The set, empty (made again when something removed it).
  cad::SelectionSet& Fresh();

 private:
  cad::Document& document_;
  std::string name_;
  cad::SelectionSet* set_ = nullptr;
};

// Numbers of a run's lines by entity. A run's lines were mostly made one after another, so their
// creation sequences lie close together: a number is kept in a flat array by sequence, which the
// run fills in order and which is an eighth of the size of a table by address. An entity made
// before the first one given a number, or far after it, goes into a table by address instead.
class EntityNumbers {
 public:
  // Empties the table and makes room for about `expected` lines.
  void Reset(std::size_t expected);
  // Gives the entity its number; an entity that has one keeps it.
  void Add(const cad::Entity* entity, std::int32_t number);
  // The entity's number; 0 when it has none. Entities of the run's drawing only.
  std::int32_t Find(const cad::Entity* entity) const {
    const std::uint64_t sequence = entity->Sequence();
    if (sequence >= first_ && sequence - first_ < bySequence_.size())
      return bySequence_[sequence - first_];
    if (others_.Size() == 0) return 0;
    const std::uint32_t number = others_.Find(entity);
    return number == cad::PointerTable<cad::Entity>::kAbsent ? 0
                                                             : static_cast<std::int32_t>(number);
  }

 private:
  std::uint64_t first_ = 0;                        // the sequence of bySequence_[0]
  std::size_t span_ = 0;                           // how far past first_ the array may reach
  support::LargeVector<std::int32_t> bySequence_;  // 0: no number
  cad::PointerTable<cad::Entity> others_;
};

using acad::RequireDrawing;

// The drawing keeps which command last set the manhole names, and how many: Name Manholes
// ("Mhname") or the names read back from their texts ("GetMhname").
inline constexpr std::string_view kManholesNamed = "Mhname";
inline constexpr std::string_view kManholesReadBack = "GetMhname";
void RecordManholeNamingState(acad::DrawingSession& session, std::string_view state,
                              std::int64_t count);
// The state last recorded; none when the drawing holds none yet.
std::optional<std::string> ManholeNamingState(acad::DrawingSession& session);

}  // namespace duvra::netedit
