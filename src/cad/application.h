#pragma once
// The application: open documents in opening order with one active, the drawing window's
// state (visible, caption), zooms on the active document, and point input.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/document.h"
#include "cad/geometry.h"

namespace duvra::cad {

class Application;

// Answers point prompts (the drawing window in the program, a script in tests). nullopt means
// the user cancelled.
class PointSource {
 public:
  virtual ~PointSource() = default;
  virtual std::optional<Point3> GetPoint(Document& document, int space,
                                         const std::optional<Point3>& base,
                                         const std::string& prompt) = 0;
};

// Told about changes that the drawing window shows. All calls come on the UI thread;
// implementations coalesce repaints themselves.
class ApplicationObserver {
 public:
  virtual ~ApplicationObserver() = default;
  virtual void DocumentsChanged() {}  // opened, closed, renamed
  virtual void ActiveDocumentChanged(Document* /*document*/) {}
  virtual void ViewChanged(Document& /*document*/) {}  // zoom, active space or viewport
  virtual void VisibleChanged(bool /*visible*/) {}
  virtual void BringToFrontRequested() {}
};

class Utility {
 public:
  explicit Utility(Application& application) : application_(application) {}
  // Asks the point source for a point in the active space of the active document (the window
  // comes to the front). UserCancelled when cancelled or when there is no point source.
  Point3 GetPoint(const std::optional<Point3>& base, std::string_view prompt);
  // atan2 of p1 -> p2 in plan, [0, 2*pi).
  double AngleFromXAxis(const Point3& p1, const Point3& p2) const;

 private:
  Application& application_;
};

class Documents {
 public:
  explicit Documents(Application& application) : application_(application) {}
  Documents(const Documents&) = delete;
  Documents& operator=(const Documents&) = delete;

  std::size_t Count() const { return open_.size(); }
  Document& Item(std::size_t index) const;  // SubscriptOutOfRange
  // By Name (case-insensitive); the last match wins (two open files may share a name).
  Document& Item(std::string_view name) const;  // KeyNotFound
  Document* Find(std::string_view name) const;
  std::vector<Document*>::const_iterator begin() const { return open_.begin(); }
  std::vector<Document*>::const_iterator end() const { return open_.end(); }

  // A new untitled document "DrawingN.dxf", made active.
  Document& Add();
  // Takes a document built apart (e.g. loaded from a file) and makes it active.
  Document& Adopt(std::unique_ptr<Document> document);
  // Closes the document: it leaves the list (its members raise NoDocument afterwards); the
  // next one becomes active (none when it was the last). While a command runs the close waits
  // for its end (Document::CloseRequested says so meanwhile): the drawing stays open and listed
  // until then. `told` hears the share of the close done (Document::Close).
  void Close(Document& document, const std::function<void(double share)>& told = {});

 private:
  friend class Application;
  Application& application_;
  std::vector<Document*> open_;
  // Closed ones stay, emptied of their objects, for those that still hold them to ask IsClosed.
  std::vector<std::unique_ptr<Document>> owned_;
  int untitledCounter_ = 0;
};

class Application {
 public:
  // Starts with one untitled document, active.
  Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

  // A fixed text: "cad 1.0 (DXF AC1015)".
  std::string Version() const;
  // The drawing window's title: "DUVRA drawing - <name of the active document>".
  std::string Caption() const;
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  void BringToFront();

  cad::Documents& Documents() { return documents_; }
  // NoDocument when none is open.
  Document& ActiveDocument() const;
  Document* ActiveDocumentOrNull() const { return active_; }
  void SetActiveDocument(Document& document);

  // Zooms on the active document's active view (NoDocument when none).
  void ZoomExtents();
  void ZoomWindow(const Point3& corner1, const Point3& corner2);
  void ZoomScaled(double scale, int scaleType);

  cad::Utility& Utility() { return utility_; }
  // Not owned; null: every GetPoint is cancelled.
  void SetPointSource(PointSource* source) { pointSource_ = source; }
  PointSource* GetPointSource() const { return pointSource_; }

  // Not owned; an observer removes itself before it is destroyed.
  void AddObserver(ApplicationObserver* observer);
  void RemoveObserver(ApplicationObserver* observer);

  // A command runs: a CommandUndoStep is open.
  bool CommandRunning() const { return commandDepth_ > 0; }

 private:
  friend class cad::Documents;
  friend class Document;
  friend class cad::Utility;
  friend class CommandUndoStep;
  void NotifyDocumentsChanged();
  void NotifyActiveDocumentChanged();
  void NotifyViewChanged(Document& document);
  void NotifyBringToFront();

  cad::Documents documents_{*this};
  cad::Utility utility_{*this};
  Document* active_ = nullptr;
  bool visible_ = false;
  PointSource* pointSource_ = nullptr;
  std::vector<ApplicationObserver*> observers_;
  int commandDepth_ = 0;
};

}  // namespace duvra::cad
