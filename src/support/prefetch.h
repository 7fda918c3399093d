#pragma once
// Requests that the processor start loading a cache line that a loop will read a few steps on.
//
// Every such request in the program goes through these. GCC takes a prefetch for a statement
// without effect: a function that does nothing but prefetch, when it is not inlined, is taken for
// one without effect and its calls are dropped, silently, so that a loop asks for nothing ahead.
// The empty volatile statement after the request is an effect the compiler must keep, and with it
// the function's calls; it costs no instruction.

#include <cstddef>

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

// For every line of the `bytes` bytes from `address`: a line every 64 bytes, and the last byte's
// line too, which the steps miss when the bytes do not start a line.
[[gnu::always_inline]] inline void Prefetch(const void* address, std::size_t bytes) {
  const auto* from = static_cast<const char*>(address);
  for (std::size_t at = 0; at < bytes; at += 64) Prefetch(from + at);
  if (bytes > 0) Prefetch(from + bytes - 1);
}
[[gnu::always_inline]] inline void PrefetchForWriting(const void* address, std::size_t bytes) {
  const auto* from = static_cast<const char*>(address);
  for (std::size_t at = 0; at < bytes; at += 64) PrefetchForWriting(from + at);
  if (bytes > 0) PrefetchForWriting(from + bytes - 1);
}

}  // namespace duvra::support
