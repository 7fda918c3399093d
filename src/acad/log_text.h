#pragma once
// The drawing commands write the log through the user-interface service's log rule.

#include "ui/log_text.h"

namespace duvra::acad {

using ui::AppendToLog;
using ui::kLogLimit;
using ui::LogText;

}  // namespace duvra::acad
