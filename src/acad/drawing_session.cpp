#include "acad/drawing_session.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

namespace duvra::acad {

cad::Line* DrawingSession::LineObject(std::int64_t k) const {
  if (acadDoc != nullptr && acadDoc->IsClosed()) return nullptr;
  if (k < 1 || k >= static_cast<std::int64_t>(lineObjects.size())) return nullptr;
  cad::Line* line = lineObjects[static_cast<std::size_t>(k)];
  if (line == nullptr || line->IsErased()) return nullptr;
  return line;
}

bool DrawingSession::DrawingOpen() const {
  return acadDoc != nullptr && !acadDoc->IsClosed() && modelSpace != nullptr;
}

bool DrawingSession::CloseRequested() const {
  return acadDoc != nullptr && !acadDoc->IsClosed() && acadDoc->CloseRequested();
}

void DrawingSession::ForgetClosedDrawing() {
  if (acadDoc == nullptr || !acadDoc->IsClosed()) return;
  std::vector<cad::Line*>().swap(lineObjects);
  modelSpace = nullptr;
  paperSpace = nullptr;
}

namespace {

// Sorts a list that is mostly a few ascending runs (lines loaded in the order they were drawn
// and cut from a few pieces of memory) by merging neighbouring runs, a pass per doubling, each
// read front to back; a list in no order is sorted as any other.
template <class Entry, class Less>
void SortAscendingRuns(std::vector<Entry>& entries, Less less) {
  using Iterator = typename std::vector<Entry>::iterator;
  std::vector<Iterator> starts{entries.begin()};
  for (auto at = entries.begin(); at != entries.end(); ++at)
    if (at != entries.begin() && less(*at, *std::prev(at))) starts.push_back(at);
  if (starts.size() == 1) return;
  if (starts.size() > entries.size() / 16) {
    std::sort(entries.begin(), entries.end(), less);
    return;
  }
  starts.push_back(entries.end());
  while (starts.size() > 2) {
    const std::size_t runs = starts.size() - 1;
    std::vector<Iterator> merged;
    for (std::size_t i = 0; i < runs; i += 2) {
      merged.push_back(starts[i]);
      if (i + 1 < runs) std::inplace_merge(starts[i], starts[i + 1], starts[i + 2], less);
    }
    merged.push_back(entries.end());
    starts.swap(merged);
  }
}

}  // namespace

LoadedLineNumbers::LoadedLineNumbers(const DrawingSession& session, std::int32_t count) {
  byAddress_.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (std::int32_t k = 1; k <= count; ++k) {
    if (const cad::Line* line = session.LineObject(k)) byAddress_.emplace_back(line, k);
  }
  // Pointers of different entities compare through std::less, which orders them all.
  const auto before = [](const auto& a, const auto& b) {
    return std::less<const cad::Line*>()(a.first, b.first) ||
           (a.first == b.first && a.second < b.second);
  };
  // Lines loaded in the order they were drawn are in that order already, or nearly.
  SortAscendingRuns(byAddress_, before);
  const auto sameLine = [](const auto& a, const auto& b) { return a.first == b.first; };
  byAddress_.erase(std::unique(byAddress_.begin(), byAddress_.end(), sameLine), byAddress_.end());
}

std::int32_t LoadedLineNumbers::Find(const cad::Line* line) {
  std::size_t at = cursor_;
  if (at >= byAddress_.size() || byAddress_[at].first != line) {
    const auto found = std::lower_bound(byAddress_.begin(), byAddress_.end(), line,
                                        [](const auto& entry, const cad::Line* key) {
                                          return std::less<const cad::Line*>()(entry.first, key);
                                        });
    if (found == byAddress_.end() || found->first != line) return 0;
    at = static_cast<std::size_t>(found - byAddress_.begin());
  }
  cursor_ = at + 1;
  return byAddress_[at].second;
}

bool RequireDrawing(const DrawingSession& session, command::Feedback& feedback) {
  if (session.DrawingOpen()) return true;
  feedback.ShowMessage(kNeedDrawing);
  return false;
}

}  // namespace duvra::acad
