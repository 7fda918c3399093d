#include "profile/designer/sheet_progress.h"

#include "profile/designer/designer.h"

namespace duvra::profile::designer {

SheetProgress::SheetProgress(Designer& designer) : designer_(designer) {
  designer_.HoldProgressBar(true);
  designer_.feedback().BeginProgress();
  designer_.feedback().ReportProgress(0, static_cast<std::int64_t>(designer_.sheetList().size()));
}

SheetProgress::~SheetProgress() {
  designer_.HoldProgressBar(false);
  designer_.feedback().ClearProgress();
}

void SheetProgress::SheetDone(int done) {
  designer_.feedback().ReportProgress(done,
                                      static_cast<std::int64_t>(designer_.sheetList().size()));
}

}  // namespace duvra::profile::designer
