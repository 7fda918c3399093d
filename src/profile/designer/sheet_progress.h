#pragma once
// The progress bar of a command that draws every sheet of the list (Draw All, the DXF of every
// sheet): the bar shows the share of the sheets done, and the sheet passes, each of which sets the
// bar back to 0 as it begins, leave it alone meanwhile. Esc is polled by the passes as ever. The
// screen shows the sheets as they are drawn as often as it can paint them.

#include <chrono>
#include <optional>
#include <string_view>

#include "command/feedback.h"

namespace duvra::profile::designer {

class Designer;

// Passes everything on to `inner` but the progress bar: its value, its panel and whether it is
// shown stay the sheet list's.
class ProgressHeldFeedback final : public command::ForwardingFeedback {
 public:
  using command::ForwardingFeedback::ForwardingFeedback;

  void SetProgress(int) override {}
  void SetProgressText(std::string_view) override {}
  void SetProgressVisible(bool) override {}
};

// Holds the designer's progress bar while alive: SheetDone reports the sheets drawn so far of the
// sheet list; at the end the bar is back at 0 and its panel empty.
class SheetProgress {
 public:
  explicit SheetProgress(Designer& designer);
  ~SheetProgress();
  SheetProgress(const SheetProgress&) = delete;
  SheetProgress& operator=(const SheetProgress&) = delete;

  void SheetDone(int done);
  // Whether sheet `index` of the list is to be shown on the screen as it is drawn: the last one
  // always, the others when the screen showed the one before long enough ago to have painted
  // it (a picture the screen would replace before painting it is not drawn at all).
  bool ShowSheet(int index);

 private:
  Designer& designer_;
  std::optional<std::chrono::steady_clock::time_point> lastShown_;
};

}  // namespace duvra::profile::designer
