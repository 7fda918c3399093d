#pragma once
// The log window: every command appends its lines here; the text is kept near 1500 characters.

#include <cstddef>
#include <string>
#include <string_view>

#include "ui/service.h"

namespace duvra::ui {

inline constexpr int kLogLimit = 1500;

// How many bytes of the head of `log` go before `message` is appended: when log and message
// together exceed 1500 characters, the head up to and including the first "\r\n" that begins at
// or after character position (message length + 100), counted from 1; without such a pair only
// the first character. Characters, not bytes, count. 0 when nothing goes.
std::size_t LogHeadCut(std::string_view log, std::string_view message);

// The log after appending `message`: the head LogHeadCut names dropped, then the message and
// "\r\n".
std::string AppendToLog(std::string_view log, std::string_view message);

// Appends the message and a line break to the panel's log box, then lets the windows repaint
// while a command runs (a command that logs a line per item shows them as it goes).
void LogText(Service& ui, std::string_view message);

}  // namespace duvra::ui
