/*
 * Keeps the progress bar for a whole run over the sheet list and limits how often sheets are shown
 * on the screen.
 */
#include "profile/designer/sheet_progress.h"

#include "profile/designer/designer.h"

namespace duvra::profile::designer {
namespace {

// About as often as the windows are painted while a command runs.
constexpr std::chrono::milliseconds kShowInterval{40};

}  // namespace

SheetProgress::SheetProgress(Designer& designer) : designer_(designer) {
  // The hold comes before the first report and is released before the bar is cleared.
  designer_.HoldProgressBar(true);
  designer_.UserFeedback().BeginProgress();
  designer_.UserFeedback().ReportProgress(0,
                                          static_cast<std::int64_t>(designer_.SheetList().size()));
}

SheetProgress::~SheetProgress() {
  designer_.HoldProgressBar(false);
  designer_.UserFeedback().ClearProgress();
}

void SheetProgress::SheetDone(int done) {
  designer_.UserFeedback().ReportProgress(done,
                                          static_cast<std::int64_t>(designer_.SheetList().size()));
}

bool SheetProgress::ShowSheet(int index) {
  const auto now = designer_.WorkingSession().drawing.ScreenNow();
  const bool last = index + 1 >= static_cast<int>(designer_.SheetList().size());
  // A skipped sheet leaves lastShown_ alone. With sheets at 0, 25 and 50 ms, the first is shown,
  // the second skipped, and the third shown because 50 ms have passed since the first.
  if (!last && lastShown_ && now - *lastShown_ < kShowInterval) return false;
  lastShown_ = now;
  return true;
}

}  // namespace duvra::profile::designer
