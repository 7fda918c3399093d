#pragma once
// Requests that the processor start loading a cache line that a loop will read a few steps on.
//
// Every such request in the program goes through these. GCC takes a prefetch for a statement
// without effect: a function that does nothing but prefetch, when it is not inlined, is taken for
// one without effect and its calls are dropped, silently, so that a loop asks for nothing ahead.
// The empty volatile statement after the request is an effect the compiler must keep, and with it
// the function's calls; it costs no instruction.

namespace duvra::support {

// For a line that is about to be read.
[[gnu::always_inline]] inline void Prefetch(const void* address) {
  __builtin_prefetch(address);
  asm volatile("");
}

// For a line that is about to be written (and maybe read).
[[gnu::always_inline]] inline void PrefetchForWriting(const void* address) {
  __builtin_prefetch(address, 1);
  asm volatile("");
}

}  // namespace duvra::support
