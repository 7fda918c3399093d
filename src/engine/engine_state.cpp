#include "engine/engine_state.h"

#include <algorithm>

namespace duvra::engine {

void EngineState::ResetLineTables(int32_t lineCount) {
  const size_t size = static_cast<size_t>(std::max<int32_t>(lineCount, 0)) + 1;
  // Fresh tables, not assign(): value-initialised elements in fresh memory are not written.
  LineResultTable(size).swap(results);
  LineLinkTable(size).swap(links);
  // Fresh tables hold no results: nothing reads them as a design until a solve has run.
  solveState = 0;
}

}  // namespace duvra::engine
