/*
 * Keeps the open drawings in order, tracks which one is active, and tells observers when either
 * changes. Documents and Application share the active_ pointer: a new document becomes active
 * through SetActiveDocument, while Close picks the successor itself. The pointer is null once the
 * last drawing is closed, and ActiveDocument then raises, as do the point input and zoom calls
 * that go through it.
 */
#include "cad/application.h"

#include <algorithm>

#include "cad/error.h"
#include "cad/names.h"

namespace duvra::cad {
// --- Utility ------------------------------------------------------------------------------

Point3 Utility::GetPoint(const std::optional<Point3>& base, std::string_view prompt) {
  Document& document = application_.ActiveDocument();
  PointSource* source = application_.GetPointSource();
  if (source == nullptr) Raise(ErrorKind::UserCancelled, "Point input is not available");
  application_.NotifyBringToFront();
  std::optional<Point3> point =
      source->GetPoint(document, document.ActiveSpace(), base, std::string(prompt));
  // An empty answer raises the same kind of error as a missing point source, so a caller handles
  // both as one cancel.
  if (!point) Raise(ErrorKind::UserCancelled, "User input is cancelled");
  return *point;
}

double Utility::AngleFromXAxis(const Point3& p1, const Point3& p2) const {
  return cad::AngleFromXAxis(p1, p2);
}

// --- Documents ------------------------------------------------------------------------------

Document& Documents::Item(std::size_t index) const {
  if (index >= open_.size()) Raise(ErrorKind::SubscriptOutOfRange, "Subscript out of range");
  return *open_[index];
}

Document* Documents::Find(std::string_view name) const {
  // Searched from the back: when two open documents share a name, the one opened last is found.
  for (auto it = open_.rbegin(); it != open_.rend(); ++it)
    if (NamesEqual((*it)->Name(), name)) return *it;
  return nullptr;
}

Document& Documents::Item(std::string_view name) const {
  if (Document* document = Find(name)) return *document;
  Raise(ErrorKind::KeyNotFound, "Key not found: document \"" + std::string(name) + "\"");
}

Document& Documents::Add() {
  // The counter only goes up here, so after Drawing3.dxf is closed the next one is still
  // Drawing4.dxf.
  return Adopt(std::make_unique<Document>("Drawing" + std::to_string(++untitledCounter_) + ".dxf"));
}

Document& Documents::Adopt(std::unique_ptr<Document> document) {
  // A document that already belongs to an application is refused, so it cannot stand in two lists.
  if (!document || document->IsClosed() || document->application_ != nullptr)
    Raise(ErrorKind::InvalidInput, "The document cannot be adopted");
  Document& ref = *document;
  // Must be set before SetActiveDocument below, which rejects a document whose application is not
  // this one.
  ref.application_ = &application_;
  owned_.push_back(std::move(document));
  open_.push_back(&ref);
  application_.NotifyDocumentsChanged();
  application_.SetActiveDocument(ref);
  return ref;
}

void Documents::Close(Document& document, const std::function<void(double share)>& told) {
  auto it = std::find(open_.begin(), open_.end(), &document);
  if (it == open_.end()) Raise(ErrorKind::NoDocument, "The document is not open");
  if (document.CommandRunning()) {
    // Done as the command ends (Document::CloseIfRequested).
    document.closeRequested_ = true;
    return;
  }
  // Taken before the erase, which invalidates the iterator.
  const std::size_t index = static_cast<std::size_t>(it - open_.begin());
  open_.erase(it);
  // The next drawing is active before this one lets go of its objects: whoever asks for the
  // active drawing while the close goes on (the windows repaint between its steps) finds an open
  // one.
  const bool wasActive = application_.active_ == &document;
  // After the erase the same index names the following document. Closing the last of three (index
  // 2) leaves two, and min(2, 1) picks the one before it. Set directly, not through
  // SetActiveDocument, so that observers hear of the change only after the close.
  if (wasActive)
    application_.active_ = open_.empty() ? nullptr : open_[std::min(index, open_.size() - 1)];
  document.Close(told);
  if (wasActive) application_.NotifyActiveDocumentChanged();
  application_.NotifyDocumentsChanged();
}

// --- Application ------------------------------------------------------------------------

Application::Application() { documents_.Add(); }

Application::~Application() = default;

std::string Application::Version() const { return "cad 1.0 (DXF AC1015)"; }

std::string Application::Caption() const {
  return active_ ? "DUVRA drawing - " + active_->Name() : std::string("DUVRA drawing");
}

void Application::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  for (ApplicationObserver* o : std::vector(observers_)) o->VisibleChanged(visible);
}

void Application::BringToFront() { NotifyBringToFront(); }

Document& Application::ActiveDocument() const {
  if (active_ == nullptr) Raise(ErrorKind::NoDocument, "No document is open");
  return *active_;
}

void Application::SetActiveDocument(Document& document) {
  if (document.IsClosed() || document.application_ != this)
    Raise(ErrorKind::NoDocument, "The document is not open");
  // Activating the active document again notifies nobody.
  if (active_ == &document) return;
  active_ = &document;
  NotifyActiveDocumentChanged();
}

void Application::ZoomExtents() { ActiveDocument().ZoomExtents(); }
void Application::ZoomWindow(const Point3& corner1, const Point3& corner2) {
  ActiveDocument().ZoomWindow(corner1, corner2);
}
void Application::ZoomScaled(double scale, int scaleType) {
  ActiveDocument().ZoomScaled(scale, scaleType);
}

void Application::AddObserver(ApplicationObserver* observer) {
  // Null and repeated observers are ignored, so each one is called once per event.
  if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void Application::RemoveObserver(ApplicationObserver* observer) {
  std::erase(observers_, observer);
}

// Observers are called on a copy of the list so that one may remove itself.
void Application::NotifyDocumentsChanged() {
  // An observer added or removed during a round counts from the next round on.
  for (ApplicationObserver* o : std::vector(observers_)) o->DocumentsChanged();
}
void Application::NotifyActiveDocumentChanged() {
  // Passes null when the last open document has been closed, so observers must accept it.
  for (ApplicationObserver* o : std::vector(observers_)) o->ActiveDocumentChanged(active_);
}
void Application::NotifyViewChanged(Document& document) {
  for (ApplicationObserver* o : std::vector(observers_)) o->ViewChanged(document);
}
void Application::NotifyBringToFront() {
  for (ApplicationObserver* o : std::vector(observers_)) o->BringToFrontRequested();
}

}  // namespace duvra::cad
