#include "netedit/netedit_common.h"

#include <cstdint>

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "cad/error.h"
#include "support/fixed_text.h"

namespace duvra::netedit {

bool SameLayer(std::string_view a, std::string_view b) {
  return support::UpperText(a) == support::UpperText(b);
}

bool FailurePath::Run(const std::function<void()>& step) {
  for (int attempt = 1;; ++attempt) {
    try {
      step();
      return true;
    } catch (const std::exception& failure) {
      switch (Handle(failure, attempt)) {
        case Next::Retry: continue;
        case Next::Skip: return true;
        case Next::End: return false;
      }
    }
  }
}

FailurePath::Next FailurePath::Handle(const std::exception& failure, int attempt) {
  ui::Service& ui = context_.ui;
  if (const auto* error = dynamic_cast<const cad::Error*>(&failure)) {
    switch (error->Kind()) {
      case cad::ErrorKind::TypeMismatch:
      case cad::ErrorKind::GenericFailure:
        return Next::Skip;  // a missing record: the step's own rule decides what follows
      case cad::ErrorKind::Overflow:
        ui.message(error->Description());
        ui.message(kOverflowMessage);
        return Next::End;
      case cad::ErrorKind::NoDocument: acad::LogText(ui, kDocumentNotActive); break;
      default: break;
    }
  }
  ui.message(acad::FailureText(failure));
  const bool mayRetry = attempt < kMaxAttempts;
  const ui::Answer answer =
      ui.message(kMatchError, mayRetry ? ui::Buttons::retryCancel : ui::Buttons::ok);
  acad::LogText(ui, kMatchError);
  if (mayRetry && answer == ui::Answer::retry) return Next::Retry;
  ui.status().setStatus("Error");
  return Next::End;
}

ScratchSet::~ScratchSet() {
  if (set_ == nullptr || set_->IsDeleted() || document_.IsClosed()) return;
  try {
    set_->Delete();
  } catch (const cad::Error&) {
    // the drawing went away with it
  }
}

cad::SelectionSet& ScratchSet::Fresh() {
  if (set_ == nullptr || set_->IsDeleted()) {
    set_ = &acad::AddSelectionSet(document_, name_);
  } else {
    set_->Clear();
  }
  return *set_;
}

bool RequireDrawing(acad::AcadContext& context) {
  const cad::Document* document = context.session.acadDoc;
  if (document != nullptr && !document->IsClosed() && context.session.modelSpace != nullptr) {
    return true;
  }
  context.ui.message(kNeedDrawing);
  return false;
}

}  // namespace duvra::netedit
