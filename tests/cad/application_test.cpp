#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/application.h"
#include "cad/command_undo.h"
#include "cad/transaction.h"
#include "cad/undo_journal.h"
#include "support/address_sanitizer.h"
#include "support/near_heap.h"
#include "test_support.h"

namespace duvra::cad {
namespace {

struct RecordingObserver : ApplicationObserver {
  int documentsChanged = 0, viewsChanged = 0, raised = 0;
  Document* active = nullptr;
  void DocumentsChanged() override { ++documentsChanged; }
  void ActiveDocumentChanged(Document* document) override { active = document; }
  void ViewChanged(Document&) override { ++viewsChanged; }
  void BringToFrontRequested() override { ++raised; }
};

struct ScriptedPoints : PointSource {
  std::vector<std::optional<Point3>> answers;
  std::string lastPrompt;
  int lastSpace = -1;
  std::optional<Point3> GetPoint(Document&, int space, const std::optional<Point3>&,
                                 const std::string& prompt) override {
    lastPrompt = prompt;
    lastSpace = space;
    auto answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

TEST(ApplicationTest, StartsWithOneUntitledActiveDocument) {
  Application app;
  ASSERT_EQ(app.Documents().Count(), 1u);
  Document& first = app.ActiveDocument();
  EXPECT_EQ(first.Name(), "Drawing1.dxf");
  EXPECT_EQ(first.Path(), "");
  EXPECT_EQ(app.Version(), "cad 1.0 (DXF AC1015)");
  Document& second = app.Documents().Add();
  EXPECT_EQ(second.Name(), "Drawing2.dxf");
  EXPECT_EQ(&app.ActiveDocument(), &second);
  first.Activate();
  EXPECT_EQ(&app.ActiveDocument(), &first);
  first.SetFullName("/home/u/plans/plan.dxf");
  EXPECT_EQ(first.Name(), "plan.dxf");
  EXPECT_EQ(first.Path(), "/home/u/plans");
  EXPECT_EQ(&app.Documents().Item("PLAN.DXF"), &first);
  EXPECT_NE(app.Caption().find("plan.dxf"), std::string::npos);
}

// A drawing with a little of everything a closed drawing has to let go of: lines in both spaces,
// texts, a block inserted with its attributes, records on the lines, a dictionary entry, a
// selection set, erasures undone and redone, and a step the history still holds.
struct EditedDrawing {
  explicit EditedDrawing(Document& document, int lines) : doc(document) {
    Block& model = doc.ModelSpace();
    Block& tag = doc.Blocks().Add({0, 0, 0}, "MH");
    tag.AddAttribute(1.0, 0, "Name", {0, 0, 0}, "NAME", "MH-1");
    doc.Dictionaries().Add("SEWER").AddXRecord("LASTDATE").SetXRecordData({1}, {Value("today")});
    for (int i = 0; i < lines; ++i) {
      Line& line = model.AddLine({i * 1.0, 0, 0}, {i * 1.0, 5, 0});
      line.SetXData({1001, 1040}, {"MAA", Value(i * 0.5)});
      handles.push_back(line.Handle());
      if (i % 10 == 0) model.InsertBlock({i * 1.0, 5, 0}, "MH", 1, 1, 1, 0);
      if (i % 10 == 5) model.AddText("L" + std::to_string(i), {i * 1.0, 2, 0}, 0.5);
    }
    doc.PaperSpace().AddLine({0, 0, 0}, {5, 5, 0});
    doc.SelectionSets().Add("KEPT").SelectAll();
    UndoJournal& journal = doc.Journal();
    journal.BeginStep("erase");
    for (Entity* entity : doc.QueryBox(model, Box2::Of({-1, -1}, {lines / 2.0, 6})))
      entity->Erase();
    journal.EndStep();
    journal.Undo();
    journal.Redo();
    journal.BeginStep("colour");
    model.Item(0).SetColor(3);
    journal.EndStep();
    journal.Undo();  // left to be redone
  }
  Document& doc;
  std::vector<HandleId> handles;
};

// What is kept of a closed drawing finds nothing of it.
void ExpectClosedDrawingFindsNothing(Document& doc, const EditedDrawing& drawing) {
  for (const HandleId handle : drawing.handles) {
    EXPECT_EQ(doc.ObjectFromHandle(handle), nullptr);
    EXPECT_EQ(doc.EntityFromHandle(handle), nullptr);
  }
  EXPECT_CAD_ERROR(doc.ModelSpace(), error_code::kNoDocument);
  EXPECT_CAD_ERROR(doc.Layers(), error_code::kNoDocument);
  EXPECT_CAD_ERROR(doc.SelectionSets(), error_code::kNoDocument);
  EXPECT_CAD_ERROR(doc.Dictionaries(), error_code::kNoDocument);
  EXPECT_CAD_ERROR(doc.EntitiesOfTypeAndLayer({EntityType::Line}, nullptr),
                   error_code::kNoDocument);
  EXPECT_CAD_ERROR(doc.UpdateIndexes([] {}), error_code::kNoDocument);
  EXPECT_FALSE(doc.Journal().Undo());
  EXPECT_FALSE(doc.Journal().Redo());
}

// Closing a drawing destroys its objects. What is kept of it still answers: the document says it
// is closed and its members raise NoDocument, a handle finds nothing, undo and redo do nothing.
// A close that tells its progress ends the same; the share it tells climbs from 0 to 1 in steps.
TEST(ApplicationTest, ClosingADrawingDestroysItsObjectsAndWhatIsKeptFindsNothing) {
  for (const bool telling : {false, true}) {
    SCOPED_TRACE(telling ? "telling its progress" : "silent");
    Application app;
    Document& doc = app.Documents().Add();
    const EditedDrawing drawing(doc, telling ? 20000 : 200);
    ASSERT_TRUE(doc.Journal().CanRedo());

    std::vector<double> told;
    // The windows repaint between the steps: the active drawing they find is an open one.
    const auto tell = [&](double share) {
      told.push_back(share);
      EXPECT_NE(app.ActiveDocumentOrNull(), &doc);
      EXPECT_NO_THROW(app.Caption());
    };
    if (telling)
      app.Documents().Close(doc, tell);
    else
      app.Documents().Close(doc);
    EXPECT_TRUE(doc.IsClosed());
    if (telling) {
      ASSERT_GE(told.size(), 6u) << "24,000 entities, told every 4,096";
      EXPECT_EQ(told.front(), 0.0);
      EXPECT_EQ(told.back(), 1.0);
      EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
      EXPECT_GT(told[told.size() / 2], 0.0);
      EXPECT_LT(told[told.size() / 2], 1.0);
    } else {
      EXPECT_TRUE(told.empty());
    }
    ExpectClosedDrawingFindsNothing(doc, drawing);
  }
}

#if !defined(DUVRA_ADDRESS_SANITIZER)
// The near heap, where a drawing's objects live, holds after the close what it held before the
// drawing was opened.
TEST(ApplicationTest, ClosingADrawingGivesItsMemoryBack) {
  for (const bool telling : {false, true}) {
    SCOPED_TRACE(telling ? "telling its progress" : "silent");
    Application app;
    support::NearGiveBack();
    const std::size_t before = support::NearHeldBytes();
    Document& doc = app.Documents().Add();
    const EditedDrawing drawing(doc, 20000);
    EXPECT_GT(support::NearHeldBytes(), before + (std::size_t{2} << 20));
    if (telling)
      app.Documents().Close(doc, [](double) {});
    else
      app.Documents().Close(doc);
    EXPECT_LE(support::NearHeldBytes(), before);
  }
}
#endif

// A close asked for while a command or a transaction is open waits for its end: until then the
// drawing stays open, listed and active, and the command works on as before (its next Esc poll
// ends it); then the drawing closes, its objects and history go, and the observers hear of it.
TEST(ApplicationTest, ACloseAskedForDuringACommandHappensWhenTheCommandEnds) {
  struct Case {
    const char* name;
    bool transaction;  // a transaction alone, else a command's undo step (with one inside)
    bool committed;
  };
  for (const Case c : {Case{"command", false, true}, Case{"command, rolled back", false, false},
                       Case{"transaction, committed", true, true},
                       Case{"transaction, rolled back", true, false}}) {
    SCOPED_TRACE(c.name);
    Application app;
    RecordingObserver observer;
    app.AddObserver(&observer);
    Document& first = app.ActiveDocument();
    Document& doc = app.Documents().Add();
    Line& line = doc.ModelSpace().AddLine({0, 0, 0}, {10, 0, 0});
    const HandleId handle = line.Handle();
    {
      std::optional<CommandUndoStep> command;
      if (!c.transaction) command.emplace(app, "Edit");
      Transaction transaction(doc);
      line.SetColor(3);
      const int heard = observer.documentsChanged;
      app.Documents().Close(doc);
      EXPECT_FALSE(doc.IsClosed());
      EXPECT_TRUE(doc.CloseRequested());
      EXPECT_TRUE(doc.CommandRunning());
      EXPECT_EQ(app.Documents().Count(), 2u);
      EXPECT_EQ(&app.ActiveDocument(), &doc);
      EXPECT_EQ(observer.documentsChanged, heard);
      // The command goes on with its drawing whole: the plan index, the handles, the tables.
      line.SetColor(4);
      doc.ModelSpace().AddLine({0, 5, 0}, {10, 5, 0});
      EXPECT_EQ(doc.QueryBox(doc.ModelSpace(), Box2::Of({-1, -1}, {11, 6})).size(), 2u);
      EXPECT_EQ(doc.EntityFromHandle(handle), &line);
      EXPECT_NO_THROW(doc.Layers().Add("EDIT"));
      if (c.committed) transaction.Commit();
      if (!c.transaction) {
        EXPECT_FALSE(doc.IsClosed()) << "the command's step is still open";
      }
    }
    EXPECT_TRUE(doc.IsClosed());
    EXPECT_FALSE(doc.CloseRequested());
    EXPECT_EQ(app.Documents().Count(), 1u);
    EXPECT_EQ(&app.ActiveDocument(), &first);
    EXPECT_EQ(observer.active, &first);
    EXPECT_EQ(doc.EntityFromHandle(handle), nullptr);
    EXPECT_CAD_ERROR(doc.ModelSpace(), error_code::kNoDocument);
    EXPECT_EQ(doc.Journal().StepCount(), 0u);
    app.RemoveObserver(&observer);
  }
}

// A close asked for in a nested command waits for the outermost; one asked for between commands
// happens at once; a drawing opened during a command and closed in it closes at its end too.
TEST(ApplicationTest, NestedCommandsCloseTheDrawingAtTheOutermostEnd) {
  Application app;
  Document& doc = app.ActiveDocument();
  {
    const CommandUndoStep outer(app, "Run");
    Document& opened = app.Documents().Add();
    {
      const CommandUndoStep inner(app, "List");
      app.Documents().Close(doc);
      app.Documents().Close(opened);
    }
    EXPECT_FALSE(doc.IsClosed());
    EXPECT_FALSE(opened.IsClosed());
    EXPECT_TRUE(app.CommandRunning());
  }
  EXPECT_FALSE(app.CommandRunning());
  EXPECT_TRUE(doc.IsClosed());
  EXPECT_EQ(app.Documents().Count(), 0u);
  Document& next = app.Documents().Add();
  app.Documents().Close(next);
  EXPECT_TRUE(next.IsClosed());
}

TEST(ApplicationTest, ClosingTheLastDocumentLeavesNoActiveDocument) {
  Application app;
  RecordingObserver observer;
  app.AddObserver(&observer);
  Document& doc = app.ActiveDocument();
  app.Documents().Close(doc);
  EXPECT_EQ(observer.active, nullptr);
  EXPECT_GE(observer.documentsChanged, 1);
  EXPECT_CAD_ERROR(app.ActiveDocument(), error_code::kNoDocument);
  EXPECT_CAD_ERROR(app.ZoomExtents(), error_code::kNoDocument);
  EXPECT_CAD_ERROR(doc.Layers(), error_code::kNoDocument);
  auto loaded = std::make_unique<Document>("site.dxf");
  Document& adopted = app.Documents().Adopt(std::move(loaded));
  EXPECT_EQ(&app.ActiveDocument(), &adopted);
  app.RemoveObserver(&observer);
}

TEST(ApplicationTest, ZoomsChangeTheActiveViewAndNotify) {
  Application app;
  RecordingObserver observer;
  app.AddObserver(&observer);
  Document& doc = app.ActiveDocument();
  doc.SetModelView({{0, 0, 0}, 200, 100, 0});
  app.ZoomWindow({30, 10, 0}, {10, 0, 0});  // corners in any order; wider than the view
  ViewState view = doc.ActiveView();
  EXPECT_EQ(view.center, (Point3{20, 5, 0}));
  EXPECT_DOUBLE_EQ(view.width, 20);
  EXPECT_DOUBLE_EQ(view.height, 10);
  app.ZoomScaled(0.5, 1);  // twice the area
  EXPECT_DOUBLE_EQ(doc.ActiveView().width, 40);
  app.ZoomWindow({0, 0, 0}, {0, 8, 0});  // zero width fits by height
  EXPECT_DOUBLE_EQ(doc.ActiveView().height, 8);
  EXPECT_DOUBLE_EQ(doc.ActiveView().width, 16);
  app.ZoomWindow({7, 7, 0}, {7, 7, 0});  // a point moves only the centre
  EXPECT_EQ(doc.ActiveView().center, (Point3{7, 7, 0}));
  EXPECT_DOUBLE_EQ(doc.ActiveView().height, 8);
  app.ZoomExtents();  // empty drawing: the limits
  EXPECT_EQ(doc.ActiveView().center, (Point3{210, 148.5, 0}));
  EXPECT_EQ(observer.viewsChanged, 6);  // the view set first, then five zooms
  EXPECT_CAD_ERROR(app.ZoomScaled(0, 1), error_code::kInvalidInput);
  app.RemoveObserver(&observer);
}

TEST(ApplicationTest, MSpaceActivatesTheLastViewportThatIsOn) {
  Application app;
  Document& doc = app.ActiveDocument();
  doc.SetActiveSpace(0);
  doc.SetMSpace(true);
  EXPECT_FALSE(doc.MSpace());  // no viewport yet
  Viewport& first = doc.PaperSpace().AddPViewport({100, 100, 0}, 200, 100);
  Viewport& second = doc.PaperSpace().AddPViewport({300, 100, 0}, 100, 100);
  second.SetDisplay(false);
  doc.SetMSpace(true);
  EXPECT_TRUE(doc.MSpace());
  EXPECT_EQ(doc.ActivePViewport(), &first);
  app.ZoomWindow({0, 0, 0}, {20, 10, 0});
  EXPECT_EQ(first.ViewCenter(), (Point3{10, 5, 0}));
  EXPECT_DOUBLE_EQ(first.ViewHeight(), 10);
  first.SetTwistAngle(-90.0456493067138 * 3.14 / 180.0);
  EXPECT_DOUBLE_EQ(first.TwistAngle(), -90.0456493067138 * 3.14 / 180.0);
}

TEST(ApplicationTest, ViewportsAreNumberedAfterTheHighestIdEverGiven) {
  Application app;
  Document& doc = app.ActiveDocument();
  Block& paper = doc.PaperSpace();
  EXPECT_EQ(paper.AddPViewport({0, 0, 0}, 10, 10).Id(), 2);
  Viewport& renumbered = paper.AddPViewport({0, 0, 0}, 10, 10);
  EXPECT_EQ(renumbered.Id(), 3);
  renumbered.SetId(9);
  EXPECT_EQ(paper.AddPViewport({0, 0, 0}, 10, 10).Id(), 10);
  // An erased viewport keeps its number taken; a lowered id is looked up anew.
  renumbered.Erase();
  Viewport& last = paper.AddPViewport({0, 0, 0}, 10, 10);
  EXPECT_EQ(last.Id(), 11);
  last.SetId(4);
  EXPECT_EQ(paper.AddPViewport({0, 0, 0}, 10, 10).Id(), 11);
}

TEST(ApplicationTest, ANewViewportsIdFollowsTheHighestOfItsSpace) {
  Application app;
  Document& doc = app.ActiveDocument();
  Block& paper = doc.PaperSpace();
  EXPECT_EQ(paper.AddPViewport({100, 100, 0}, 200, 100).Id(), 2) << "1 is the paper view's";
  EXPECT_EQ(paper.AddPViewport({300, 100, 0}, 100, 100).Id(), 3);
  // A viewport as the file reader makes it, numbered afterwards.
  auto& read = static_cast<Viewport&>(paper.AddEmpty(EntityType::Viewport));
  read.SetId(9);
  paper.AddLine({0, 0, 0}, {1, 1, 0});
  Viewport& next = paper.AddPViewport({500, 100, 0}, 50, 50);
  EXPECT_EQ(next.Id(), 10);
  // An erased viewport's number is not given again.
  next.Erase();
  EXPECT_EQ(paper.AddPViewport({500, 100, 0}, 50, 50).Id(), 11);
  // Nor one that a viewport was given later.
  read.SetId(20);
  EXPECT_EQ(paper.AddPViewport({500, 100, 0}, 50, 50).Id(), 21);
}

TEST(ApplicationTest, GetPointAsksThePointSourceAndCancelRaises) {
  Application app;
  EXPECT_CAD_ERROR(app.Utility().GetPoint(std::nullopt, "Pick"), error_code::kUserCancelled);
  ScriptedPoints points;
  points.answers = {Point3{1, 2, 0}, std::nullopt};
  app.SetPointSource(&points);
  RecordingObserver observer;
  app.AddObserver(&observer);
  EXPECT_EQ(app.Utility().GetPoint(std::nullopt, "Pick a manhole"), (Point3{1, 2, 0}));
  EXPECT_EQ(points.lastPrompt, "Pick a manhole");
  EXPECT_EQ(points.lastSpace, 1);
  EXPECT_EQ(observer.raised, 1);
  EXPECT_CAD_ERROR(app.Utility().GetPoint(std::nullopt, "Pick"), error_code::kUserCancelled);
  app.RemoveObserver(&observer);
}

TEST(ErrorCodesTest, EveryKindCarriesItsCode) {
  struct Case {
    ErrorKind kind;
    std::int32_t code;
  } cases[] = {
      {ErrorKind::SelectionSetExists, static_cast<std::int32_t>(0x8021006DU)},
      {ErrorKind::KeyNotFound, static_cast<std::int32_t>(0x80200014U)},
      {ErrorKind::BlockNotDefined, static_cast<std::int32_t>(0x80200033U)},
      {ErrorKind::DeleteRefused, static_cast<std::int32_t>(0x80200101U)},
      {ErrorKind::GenericFailure, static_cast<std::int32_t>(0x80210015U)},
      {ErrorKind::NoDocument, static_cast<std::int32_t>(0x80010108U)},
      {ErrorKind::UserCancelled, static_cast<std::int32_t>(0x80020009U)},
      {ErrorKind::TypeMismatch, 13},
      {ErrorKind::ObjectNotSet, 91},
      {ErrorKind::SubscriptOutOfRange, 9},
      {ErrorKind::Overflow, 6},
  };
  for (const Case& c : cases) {
    Error error(c.kind, "x");
    EXPECT_EQ(error.Code(), c.code);
    EXPECT_EQ(error.Kind(), c.kind);
  }
}

}  // namespace
}  // namespace duvra::cad
