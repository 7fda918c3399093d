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

void EntityNumbers::Reset(std::size_t expected) {
  std::size_t size = 16;
  while (size < 2 * expected) size *= 2;
  slots_.assign(size, Slot{});
  count_ = 0;
}

std::size_t EntityNumbers::SlotOf(const cad::Entity* entity) const {
  const std::uint64_t h =
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(entity) >> 4) *
      0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h ^ (h >> 29)) & (slots_.size() - 1);
}

void EntityNumbers::Grow() {
  std::vector<Slot> old(slots_.empty() ? 16 : 2 * slots_.size());
  old.swap(slots_);
  count_ = 0;
  for (const Slot& slot : old)
    if (slot.entity != nullptr) Add(slot.entity, slot.number);
}

void EntityNumbers::Add(const cad::Entity* entity, std::int32_t number) {
  if (2 * (count_ + 1) > slots_.size()) Grow();
  std::size_t slot = SlotOf(entity);
  for (; slots_[slot].entity != nullptr; slot = (slot + 1) & (slots_.size() - 1)) {
    if (slots_[slot].entity == entity) return;
  }
  slots_[slot] = {entity, number};
  ++count_;
}

std::int32_t EntityNumbers::Find(const cad::Entity* entity) const {
  if (count_ == 0) return 0;
  for (std::size_t slot = SlotOf(entity);; slot = (slot + 1) & (slots_.size() - 1)) {
    if (slots_[slot].entity == entity) return slots_[slot].number;
    if (slots_[slot].entity == nullptr) return 0;
  }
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
