// The undo history: a step taken back restores the drawing's entities, their extended data and
// the dictionaries exactly, and redo brings the step's result back, compared as written files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cad/dictionary.h"
#include "cad/document.h"
#include "cad/entity.h"
#include "cad/transaction.h"
#include "cad/undo_journal.h"
#include "cad/dxf/dxf_file.h"

namespace duvra::cad {
namespace {

// The parts of the written file a command changes: entities with their data, and the objects.
std::string Section(const std::string& file, const std::string& name) {
  const std::size_t start = file.find("\r\n" + name + "\r\n");
  if (start == std::string::npos) return {};
  return file.substr(start, file.find("ENDSEC", start) - start);
}

std::string Content(Document& document) {
  const std::string file = dxf::WriteDxf(document);
  return Section(file, "ENTITIES") + Section(file, "OBJECTS");
}

XData Record(const std::string& app, double value) {
  XData data;
  data.Append(1001, Value(app));
  data.Append(1040, Value(value));
  return data;
}

// A drawing with lines carrying records and a dictionary with a record, as commands find it.
struct Drawing {
  Drawing() {
    document.RegisteredApplications().Add("MAA");
    for (int i = 0; i < 4; ++i) {
      Line& line = document.ModelSpace().AddLine({10.0 * i, 0, 0}, {10.0 * i + 10, 0, 0});
      line.SetXData(Record("MAA", i));
      lines.push_back(&line);
    }
    XRecord& record = document.Dictionaries().Add("Lastdate").AddXRecord("projecttag");
    record.SetXRecordData({1}, {Value("01/01/2026")});
    document.Dictionaries().Add("old").AddXRecord("kept");
  }
  Document document;
  std::vector<Line*> lines;
};

// Every kind of change a command makes, in one step.
void ChangeEverything(Drawing& d) {
  Document& doc = d.document;
  d.lines[0]->SetColor(1);
  d.lines[0]->SetXData(Record("MAA", 99));
  d.lines[1]->Erase();
  Line& added = doc.ModelSpace().AddLine({0, 5, 0}, {5, 5, 0});
  added.SetXData(Record("MAA", 7));
  added.SetColor(3);
  doc.ModelSpace().AddLine({0, 9, 0}, {9, 9, 0}).Erase();  // made and gone within the step
  d.lines[2]->SetXData(Record("MAA", 20));                 // records first, then the geometry
  d.lines[2]->SetEndPoint({25, 3, 0});
  d.lines[3]->SetXData(Record("MAA", 30));  // records alone, twice
  d.lines[3]->SetXData(Record("MAA", 31));
  auto& lastdate =
      static_cast<XRecord&>(doc.Dictionaries().Item("Lastdate").GetObject("projecttag"));
  lastdate.SetXRecordData({1}, {Value("02/02/2026")});
  doc.Dictionaries().Add("mhname").AddXRecord("MH1").SetXRecordData({1}, {Value("101")});
  doc.Dictionaries().Remove("old");
}

TEST(UndoJournal, UndoRestoresTheDrawingExactlyAndRedoRepeatsTheStep) {
  Drawing d;
  Document& doc = d.document;
  const std::string before = Content(doc);
  doc.Journal().BeginStep("By Len");
  ChangeEverything(d);
  doc.Journal().EndStep();
  const std::string after = Content(doc);
  ASSERT_NE(before, after);
  EXPECT_EQ(doc.Journal().UndoName(), "By Len");

  ASSERT_TRUE(doc.Journal().Undo());
  EXPECT_EQ(Content(doc), before);
  EXPECT_FALSE(doc.Journal().CanUndo());
  EXPECT_EQ(doc.Journal().RedoName(), "By Len");
  // The removed dictionary is back under its handle.
  Dictionary& old = doc.Dictionaries().Item("old");
  EXPECT_EQ(&doc.HandleToObject(old.HandleText()), &old);

  ASSERT_TRUE(doc.Journal().Redo());
  EXPECT_EQ(Content(doc), after);
  ASSERT_TRUE(doc.Journal().Undo());
  EXPECT_EQ(Content(doc), before);
}

TEST(UndoJournal, NestedStepsAreOneAndEmptyStepsLeaveNoTrace) {
  Drawing d;
  Document& doc = d.document;
  const std::string before = Content(doc);
  doc.Journal().BeginStep("Start");
  doc.Journal().BeginStep("Dia Select :");
  d.lines[3]->SetColor(2);
  doc.Journal().EndStep();
  EXPECT_FALSE(doc.Journal().CanUndo());  // the outer step is still open
  EXPECT_FALSE(doc.Journal().Undo());
  d.lines[0]->Erase();
  doc.Journal().EndStep();
  doc.Journal().BeginStep("Text Window");
  doc.Journal().EndStep();
  EXPECT_EQ(doc.Journal().UndoName(), "Start");
  ASSERT_TRUE(doc.Journal().Undo());
  EXPECT_EQ(Content(doc), before);
  EXPECT_FALSE(doc.Journal().CanUndo());
}

TEST(UndoJournal, AChangeOutsideEveryStepEndsTheHistory) {
  Drawing d;
  Document& doc = d.document;
  doc.Journal().BeginStep("Edit");
  d.lines[0]->SetColor(1);
  doc.Journal().EndStep();
  ASSERT_TRUE(doc.Journal().Undo());
  d.lines[1]->SetColor(5);  // the history no longer leads back to this drawing
  EXPECT_FALSE(doc.Journal().CanUndo());
  EXPECT_FALSE(doc.Journal().CanRedo());
  EXPECT_FALSE(doc.Journal().Redo());
}

TEST(UndoJournal, ANewStepAfterAnUndoDropsTheRedo) {
  Drawing d;
  Document& doc = d.document;
  doc.Journal().BeginStep("Edit");
  d.lines[0]->SetColor(1);
  doc.Journal().EndStep();
  ASSERT_TRUE(doc.Journal().Undo());
  doc.Journal().BeginStep("Match");
  d.lines[0]->SetColor(4);
  doc.Journal().EndStep();
  EXPECT_FALSE(doc.Journal().CanRedo());
  EXPECT_EQ(doc.Journal().UndoName(), "Match");
}

// A step finds what it keeps of an entity through the entity's mark, which earlier steps left on
// it too: the second step here notes the lines in the reverse order, so that their marks name
// places past its states or states of other lines. Each step undone and redone restores exactly.
TEST(UndoJournal, MarksLeftByAnEarlierStepNameNoStateOfALaterOne) {
  Drawing d;
  Document& doc = d.document;
  std::vector<std::string> contents = {Content(doc)};
  doc.Journal().BeginStep("Edit");
  for (Line* line : d.lines) line->SetColor(2);
  d.lines[0]->SetXData(Record("MAA", 50));
  doc.Journal().EndStep();
  contents.push_back(Content(doc));
  doc.Journal().BeginStep("By Len");
  d.lines[3]->SetColor(5);
  d.lines[2]->SetColor(6);
  d.lines[1]->SetXData(Record("MAA", 61));
  d.lines[0]->SetXData(Record("MAA", 60));  // its mark from Edit names the state of line 3
  d.lines[1]->SetColor(7);
  d.lines[2]->SetXData(Record("MAA", 62));
  d.lines[3]->SetEndPoint({40, 4, 0});
  doc.Journal().EndStep();
  contents.push_back(Content(doc));
  const std::vector<int> walk = {-1, -1, +1, +1, -1, +1};
  std::size_t at = 2;
  for (std::size_t k = 0; k < walk.size(); ++k) {
    ASSERT_TRUE(walk[k] < 0 ? doc.Journal().Undo() : doc.Journal().Redo()) << k;
    at = walk[k] < 0 ? at - 1 : at + 1;
    EXPECT_EQ(Content(doc), contents[at]) << "move " << k;
  }
}

// Lines and texts changed by several steps in the ways commands change them: colour, layer,
// points, records, and the rest of a text. Each step taken back and done again restores the
// drawing exactly, and the plan index and the layer index follow.
TEST(UndoJournal, StepsOfManyKindsOfChangeUndoAndRedoExactly) {
  Drawing d;
  Document& doc = d.document;
  doc.Layers().Add("moved");
  Text& label = doc.ModelSpace().AddText("MH12", {5, 5, 0}, 2.5);
  Text& note = doc.ModelSpace().AddText("a note", {50, 5, 0}, 1.0);
  note.SetXData(Record("MAA", 1));
  d.lines[3]->SetStartPoint({-0.0, 0, 0});  // a zero with its sign
  EntityFileProps dashed;
  dashed.linetype = "DASHED";
  d.lines[2]->SetFileProps(dashed);

  using Change = void (*)(Drawing&, Text&, Text&);
  const std::vector<std::pair<std::string, Change>> steps = {
      {"colours and layers",
       [](Drawing& d, Text& label, Text&) {
         d.lines[0]->SetColor(1);
         d.lines[1]->SetLayer("moved");
         label.SetColor(3);
         label.SetLayer("moved");
       }},
      {"points",
       [](Drawing& d, Text& label, Text&) {
         d.lines[0]->SetStartPoint({1, 1, 0});  // one end
         d.lines[1]->SetStartPoint({2, 2, 0});  // both ends
         d.lines[1]->SetEndPoint({12, 2, 0});
         d.lines[3]->SetStartPoint({0, 0, 0});
         label.SetInsertionPoint({6, 6, 1});
         label.SetTextAlignmentPoint({7, 7, 0});
       }},
      {"records then points, and more than points",
       [](Drawing& d, Text& label, Text& note) {
         d.lines[2]->SetXData(Record("MAA", 22));
         d.lines[2]->SetEndPoint({30, 3, 0});
         d.lines[2]->SetColor(5);
         label.SetTextString("MH13");  // the text itself: kept whole
         label.SetColor(4);
         note.SetXData(Record("MAA", 2));
         note.SetHeight(2.0);
         note.SetLayer("moved");
       }},
      {"changed and changed back",
       [](Drawing& d, Text& label, Text&) {
         d.lines[0]->SetLayer("moved");
         d.lines[0]->SetLayer("0");
         label.SetInsertionPoint({9, 9, 0});
         label.SetInsertionPoint({6, 6, 1});
       }},
      {"points, then file properties",
       [](Drawing& d, Text&, Text&) {
         d.lines[0]->SetEndPoint({11, 0, 0});
         EntityFileProps hidden;
         hidden.linetype = "HIDDEN";
         d.lines[0]->SetFileProps(hidden);
       }},
  };

  std::vector<std::string> contents = {Content(doc)};
  for (const auto& [name, change] : steps) {
    doc.Journal().BeginStep(name);
    change(d, label, note);
    doc.Journal().EndStep();
    contents.push_back(Content(doc));
  }
  const auto onLayer = [&](const std::string& layer) {
    return doc.EntitiesOfTypeAndLayer({}, doc.Layers().Find(layer)).size();
  };
  const auto foundNear = [&](const Entity& entity, const Box2& box) {
    const auto found = doc.QueryBox(doc.ModelSpace(), box);
    return std::find(found.begin(), found.end(), &entity) != found.end();
  };
  ASSERT_TRUE(foundNear(*d.lines[1], {2, 2, 2, 2}));
  ASSERT_EQ(onLayer("moved"), 3u);

  for (std::size_t k = steps.size(); k-- > 0;) {
    ASSERT_TRUE(doc.Journal().Undo());
    EXPECT_EQ(Content(doc), contents[k]) << "after undoing " << steps[k].first;
  }
  EXPECT_FALSE(foundNear(*d.lines[1], {2, 2, 2, 2}));
  EXPECT_TRUE(foundNear(*d.lines[1], {15, 0, 15, 0}));
  EXPECT_EQ(onLayer("moved"), 0u);
  EXPECT_EQ(d.lines[2]->FileProps().linetype, "DASHED");
  EXPECT_EQ(d.lines[0]->FileProps().linetype, "");
  EXPECT_TRUE(std::signbit(d.lines[3]->StartPoint().x));

  for (std::size_t k = 0; k < steps.size(); ++k) {
    ASSERT_TRUE(doc.Journal().Redo());
    EXPECT_EQ(Content(doc), contents[k + 1]) << "after redoing " << steps[k].first;
  }
  EXPECT_TRUE(foundNear(*d.lines[1], {2, 2, 2, 2}));
  EXPECT_EQ(onLayer("moved"), 3u);
  // Back and forth once more: the kept states swap with the drawing's each time.
  ASSERT_TRUE(doc.Journal().Undo());
  ASSERT_TRUE(doc.Journal().Undo());
  EXPECT_EQ(Content(doc), contents[steps.size() - 2]);
  ASSERT_TRUE(doc.Journal().Redo());
  ASSERT_TRUE(doc.Journal().Redo());
  EXPECT_EQ(Content(doc), contents[steps.size()]);
}

// Colour and records changed alone, together, in either order, with the geometry or the layer
// after them, and set to what they were.
using PropertyChange = void (*)(Entity&);
const std::vector<std::pair<std::string, PropertyChange>>& PropertyChanges() {
  static const std::vector<std::pair<std::string, PropertyChange>> changes = {
      {"colour", [](Entity& e) { e.SetColor(5); }},
      {"colour twice", [](Entity& e) { e.SetColor(5), e.SetColor(6); }},
      {"colour as it was", [](Entity& e) { e.SetColor(e.Color()); }},
      {"records", [](Entity& e) { e.SetXData(Record("MAA", 42)); }},
      {"records as they were", [](Entity& e) { e.SetXData(e.GetXData("MAA")); }},
      {"colour then records", [](Entity& e) { e.SetColor(5), e.SetXData(Record("MAA", 42)); }},
      {"records then colour", [](Entity& e) { e.SetXData(Record("MAA", 42)), e.SetColor(5); }},
      {"colour, records, colour",
       [](Entity& e) { e.SetColor(5), e.SetXData(Record("MAA", 42)), e.SetColor(6); }},
      {"colour then layer", [](Entity& e) { e.SetColor(5), e.SetLayer("moved"); }},
      {"colour and records then layer",
       [](Entity& e) { e.SetColor(5), e.SetXData(Record("MAA", 42)), e.SetLayer("moved"); }},
      {"records and colour then a point",
       [](Entity& e) {
         e.SetXData(Record("MAA", 42)), e.SetColor(5);
         if (e.Type() == EntityType::Line)
           static_cast<Line&>(e).SetEndPoint({40, 40, 0});
         else
           static_cast<TextEntity&>(e).SetInsertionPoint({40, 40, 0});
         e.SetXData(Record("MAA", 43));
       }},
  };
  return changes;
}

// The drawing with a plain line, a line with file properties, a coloured line, a text and an
// attribute: the entities the changes are made to, each once, then each again in a second pass
// (so that changes of other entities lie between).
struct PropertyDrawing : Drawing {
  PropertyDrawing() {
    document.Layers().Add("moved");
    Block& tag = document.Blocks().Add({0, 0, 0}, "TAG");
    tag.AddAttribute(1.0, AttributeMode::kNormal, "Name", {0, 1, 0}, "NAME", "MH");
    Insert& insert = document.ModelSpace().InsertBlock({60, 0, 0}, "TAG", 1, 1, 1, 0);
    Text& text = document.ModelSpace().AddText("MH7", {5, 5, 0}, 2.5);
    EntityFileProps dashed;
    dashed.linetype = "DASHED";
    lines[1]->SetFileProps(dashed);
    lines[2]->SetColor(3);
    changed = {lines[0], lines[1], lines[2], &text, insert.GetAttributes()[0]};
    changed[3]->SetXData(Record("MAA", 8));
    changed[4]->SetXData(Record("MAA", 9));
  }
  void Change(PropertyChange change) {
    for (Entity* entity : changed) change(*entity);
    for (Entity* entity : changed) entity->SetColor(7);
  }
  std::size_t OnMoved() {
    return document.EntitiesOfTypeAndLayer({}, document.Layers().Find("moved")).size();
  }
  std::vector<Entity*> changed;
};

// Each step undone, redone and undone again gives back exactly the drawing before or after it.
TEST(UndoJournal, ColourAndRecordChangesUndoAndRedoExactly) {
  for (const auto& [name, change] : PropertyChanges()) {
    PropertyDrawing d;
    Document& doc = d.document;
    const std::string before = Content(doc);
    doc.Journal().BeginStep(name);
    d.Change(change);
    doc.Journal().EndStep();
    const std::string after = Content(doc);
    ASSERT_TRUE(doc.Journal().Undo()) << name;
    EXPECT_EQ(Content(doc), before) << name;
    ASSERT_TRUE(doc.Journal().Redo()) << name;
    EXPECT_EQ(Content(doc), after) << name;
    ASSERT_TRUE(doc.Journal().Undo()) << name;
    EXPECT_EQ(Content(doc), before) << name;
    EXPECT_EQ(d.OnMoved(), 0u) << name;
  }
}

// A transaction rolled back after the same changes leaves the drawing exactly as it was, also
// inside an undo step, which then takes nothing back.
TEST(UndoJournal, ColourAndRecordChangesRollBackExactly) {
  for (const bool inStep : {false, true}) {
    for (const auto& [name, change] : PropertyChanges()) {
      PropertyDrawing d;
      Document& doc = d.document;
      const std::string before = Content(doc);
      if (inStep) doc.Journal().BeginStep(name);
      {
        Transaction rolledBack(doc);
        d.Change(change);
      }
      EXPECT_EQ(Content(doc), before) << name;
      EXPECT_EQ(d.OnMoved(), 0u) << name;
      if (!inStep) continue;
      doc.Journal().EndStep();
      ASSERT_TRUE(doc.Journal().Undo()) << name;
      EXPECT_EQ(Content(doc), before) << name;
    }
  }
}

// Steps that add many entities to both spaces, as drawing every sheet does: inserts with their
// attributes, texts and lines, attributes added to an insert older than the step, entities made
// and erased again within it, and some rolled back by a transaction. Undo takes exactly the step's
// entities away (a later step's stay as that step left them), redo brings back exactly those the
// step left, and the plan index and the block references follow.
TEST(UndoJournal, StepsThatAddManyEntitiesUndoAndRedoExactly) {
  Drawing d;
  Document& doc = d.document;
  Block& tag = doc.Blocks().Add({0, 0, 0}, "TAG");
  tag.AddLine({0, 0, 0}, {1, 0, 0});
  tag.AddAttribute(1.0, AttributeMode::kNormal, "Name", {0, 1, 0}, "NAME", "MH");
  tag.AddAttribute(1.0, AttributeMode::kInvisible, "Depth", {0, 2, 0}, "DEPTH", "0");
  Insert& older = doc.PaperSpace().InsertBlockWithoutAttributes({-50, 0, 0}, "TAG", 1, 1, 1, 0);

  const auto addMany = [&](double y, int count) {
    for (int i = 0; i < count; ++i) {
      const double x = 3.0 * i;
      Insert& insert = doc.PaperSpace().InsertBlock({x, y, 0}, "TAG", 1, 1, 1, 0);
      insert.GetAttributes()[0]->SetTextString("MH" + std::to_string(i));
      doc.PaperSpace().AddText("label " + std::to_string(i), {x, y + 5, 0}, 0.5).SetColor(2);
      doc.ModelSpace().AddLine({x, y, 0}, {x + 1, y, 0});
      if (i % 7 == 3) insert.Erase();  // made and gone within the step
    }
  };
  const auto countTags = [&] { return tag.ReferenceCount(); };
  const auto foundNear = [&](Block& space, const Box2& box) {
    return doc.QueryBox(space, box).size();
  };

  std::vector<std::string> contents = {Content(doc)};
  const std::size_t tagsBefore = countTags();
  doc.Journal().BeginStep("Draw All");
  addMany(100, 200);
  older.AppendAttribute().SetTagString("EXTRA");
  {
    Transaction rolledBack(doc);
    doc.PaperSpace().AddText("rolled back", {0, 300, 0}, 1.0);
    doc.ModelSpace().AddLine({0, 300, 0}, {1, 300, 0});
  }
  doc.Journal().EndStep();
  contents.push_back(Content(doc));
  const std::size_t tagsAfterFirst = countTags();
  doc.Journal().BeginStep("Draw All");
  addMany(200, 50);
  d.lines[0]->SetColor(6);
  doc.Journal().EndStep();
  contents.push_back(Content(doc));
  ASSERT_NE(contents[0], contents[1]);
  ASSERT_NE(contents[1], contents[2]);

  ASSERT_TRUE(doc.Journal().Undo());
  EXPECT_EQ(Content(doc), contents[1]);
  EXPECT_EQ(countTags(), tagsAfterFirst);
  ASSERT_TRUE(doc.Journal().Undo());
  EXPECT_EQ(Content(doc), contents[0]);
  EXPECT_EQ(countTags(), tagsBefore);
  EXPECT_TRUE(older.GetAttributes().empty());
  EXPECT_EQ(foundNear(doc.PaperSpace(), {0, 100, 600, 305}), 0u);
  EXPECT_EQ(foundNear(doc.ModelSpace(), {0, 100, 600, 305}), 0u);

  ASSERT_TRUE(doc.Journal().Redo());
  EXPECT_EQ(Content(doc), contents[1]);
  EXPECT_EQ(countTags(), tagsAfterFirst);
  // Each of the 200 made: an insert and a text where it was not erased, and a line.
  const std::size_t kept = 200 - 200 / 7 - (200 % 7 > 3 ? 1 : 0);
  EXPECT_EQ(foundNear(doc.PaperSpace(), {-1, 99, 600, 106}), kept + 200);
  EXPECT_EQ(foundNear(doc.ModelSpace(), {-1, 99, 600, 101}), 200u);
  EXPECT_EQ(foundNear(doc.PaperSpace(), {-1, 299, 600, 301}), 0u);  // rolled back stays so
  ASSERT_TRUE(doc.Journal().Redo());
  EXPECT_EQ(Content(doc), contents[2]);
  ASSERT_TRUE(doc.Journal().Undo());
  ASSERT_TRUE(doc.Journal().Undo());
  EXPECT_EQ(Content(doc), contents[0]);
  ASSERT_TRUE(doc.Journal().Redo());
  EXPECT_EQ(Content(doc), contents[1]);
}

// Entities a step made, then changed (colour, records, points) and erased by later steps, as
// later commands treat what Draw All made: each step undone and redone restores exactly the
// drawing it found or left, however the steps are walked back and forth.
TEST(UndoJournal, EntitiesAStepMadeThenChangedAndErasedByLaterStepsComeBackExactly) {
  Drawing d;
  Document& doc = d.document;
  std::vector<Text*> texts;
  std::vector<Line*> lines;
  std::vector<std::string> contents = {Content(doc)};
  doc.Journal().BeginStep("Draw All");
  for (int i = 0; i < 30; ++i) {
    const double x = 2.0 * i;
    texts.push_back(&doc.PaperSpace().AddText("T" + std::to_string(i), {x, 0, 0}, 1.0));
    lines.push_back(&doc.ModelSpace().AddLine({x, 50, 0}, {x + 1, 50, 0}));
    d.lines[i % 4]->SetColor(i % 5 + 1);  // older entities changed between the additions
    texts.back()->SetXData(Record("MAA", i));
  }
  doc.Journal().EndStep();
  contents.push_back(Content(doc));
  doc.Journal().BeginStep("Set Data");
  for (int i = 0; i < 30; i += 3) {
    texts[i]->Erase();
    texts[i + 1]->SetXData(Record("MAA", 100 + i));
    texts[i + 2]->SetColor(4);
    lines[i]->SetEndPoint({2.0 * i + 5, 55, 0});
    doc.PaperSpace().AddText("new " + std::to_string(i), {2.0 * i, 9, 0}, 1.0);
  }
  doc.Journal().EndStep();
  contents.push_back(Content(doc));
  doc.Journal().BeginStep("Depth-Velocity");
  for (int i = 1; i < 30; i += 3) texts[i]->Erase();
  lines[3]->SetXData(Record("MAA", 3));
  doc.Journal().EndStep();
  contents.push_back(Content(doc));

  // Down to the start, up to the end, then back and forth within.
  const std::vector<int> walk = {-1, -1, -1, +1, +1, +1, -1, -1, +1, -1, +1, +1};
  std::size_t at = 3;
  for (std::size_t k = 0; k < walk.size(); ++k) {
    ASSERT_TRUE(walk[k] < 0 ? doc.Journal().Undo() : doc.Journal().Redo()) << k;
    at = walk[k] < 0 ? at - 1 : at + 1;
    EXPECT_EQ(Content(doc), contents[at]) << "move " << k;
  }
}

}  // namespace
}  // namespace duvra::cad
