#pragma once
// The log window: every command appends its lines here; the text is kept near 1500 characters.

#include <string>
#include <string_view>

#include "ui/service.h"

namespace duvra::ui {

inline constexpr int kLogLimit = 1500;

// The log after appending `message`: when log and message together exceed 1500 characters, the
// head of the log up to and including the first "\r\n" that begins at or after character
// position (message length + 100), counted from 1, is dropped first; without such a pair only
// the first character goes. Then the message and "\r\n" follow. Characters, not bytes, count.
std::string AppendToLog(std::string_view log, std::string_view message);

// Appends the message and a line break to the panel's log box.
void LogText(Service& ui, std::string_view message);

}  // namespace duvra::ui
