#pragma once
// Marks the measured part of a benchmark for an instruction count with callgrind started with
// --instr-atstart=no: only the commands are counted, not the building of the drawing or network
// they run on (which then runs several times faster under valgrind). Outside valgrind, and where
// valgrind's header is not installed, these do nothing.

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define DUVRA_HAS_CALLGRIND 1
#endif

namespace duvra::bench {

inline void StartCountingInstructions() {
#ifdef DUVRA_HAS_CALLGRIND
  CALLGRIND_START_INSTRUMENTATION;
#endif
}

inline void StopCountingInstructions() {
#ifdef DUVRA_HAS_CALLGRIND
  CALLGRIND_STOP_INSTRUMENTATION;
#endif
}

}  // namespace duvra::bench
