// The undo history: a step taken back restores the drawing's entities, their extended data and
// the dictionaries exactly, and redo brings the step's result back, compared as written files.

#include <gtest/gtest.h>

#include <string>

#include "cad/dictionary.h"
#include "cad/document.h"
#include "cad/entity.h"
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

}  // namespace
}  // namespace duvra::cad
