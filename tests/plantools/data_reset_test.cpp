// Data Reset and Update DWG: the network records cleared, and the lines re-created in lateral
// order with everything they carry.

#include "plantools/data_reset.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "acad/check_messages.h"
#include "cad/document.h"
#include "netedit/match_network.h"
#include "plantools_test_bench.h"

namespace duvra::plantools {
namespace {

using testing::Bench;
using testing::P;
using testing::SewerValues;

// Code 1001 carries the application name and takes item 0, so the given values start at item 1.
// They all get the same code, whatever type they hold.
cad::XData Record(const char* application, std::vector<cad::Value> values, std::int16_t code) {
  cad::XData r;
  r.Append(1001, cad::Value(application));
  for (cad::Value& v : values) r.Append(code, std::move(v));
  return r;
}

TEST(DataReset, NoChangesNothing) {
  Bench bench;
  cad::Line& line = bench.SewerLine(P(0, 0, 5), P(10, 0, 4), 1, {"MH1", "MH2"});
  const cad::XData sewer = line.GetXData("SEWER");
  // The answer is scripted before the call, since the command asks while it runs.
  bench.ui.expectMessage(std::string(kAreYouSure), ui::MessageAnswer::No);
  EXPECT_EQ(ResetNetworkData(bench.context, "sewer"), Outcome::Stopped);
  EXPECT_EQ(line.StartPoint(), P(0, 0, 5));
  EXPECT_EQ(line.GetXData("SEWER"), sewer);
  // The second button must be the default, so that confirming without reading does not clear the
  // data.
  EXPECT_EQ(bench.ui.interactions().at(0).defaultButton, ui::DefaultButton::Second);
  EXPECT_TRUE(bench.ui.logLines().empty());
}

TEST(DataReset, YesFlattensTheLinesAndClearsTheirRecordsButTheUpstreamName) {
  Bench bench;
  cad::Line& line = bench.SewerLine(P(0, 0, 5), P(10, 0, 4), 3, {"MH1", "MH2"}, "L7");
  line.SetColor(4);
  const cad::XData package = Record("PACKAGE", {"P1", "0"}, 1000);
  const cad::XData asbuilt = Record("ASBILT", {"A", "B"}, 1000);
  line.SetXData(package);
  line.SetXData(asbuilt);
  cad::Line& second = bench.SewerLine(P(10, 0, 4), P(20, 0, 3), 4, {"MH2", "MH3"});
  cad::Line& bare = bench.Line(P(30, 0, 2), P(40, 0, 1), "EDIT");  // no records yet
  // A copy taken before the reset, needed later to compare the size and the code of each item with
  // the cleared record.
  const cad::XData before = line.GetXData("SEWER");

  bench.ui.expectMessage(std::string(kAreYouSure), ui::MessageAnswer::Yes);
  ASSERT_EQ(ResetNetworkData(bench.context, "sewer"), Outcome::Done);
  for (cad::Line* l : {&line, &second}) {
    EXPECT_EQ(l->StartPoint().z, 0.0);
    EXPECT_EQ(l->EndPoint().z, 0.0);
  }
  EXPECT_EQ(line.StartPoint(), P(0, 0));
  EXPECT_EQ(line.EndPoint(), P(10, 0));
  const cad::XData sewer = line.GetXData("SEWER");
  ASSERT_EQ(sewer.Size(), before.Size());
  EXPECT_EQ(sewer.Text(1), "MH1");
  // Starts at 2 because item 0 is the application name and item 1 the upstream name, which
  // survives. The codes must stay as they were: clearing changes the values, not the layout of the
  // record.
  for (std::size_t k = 2; k < sewer.Size(); ++k) {
    EXPECT_EQ(sewer.codes[k], before.codes[k]) << k;
    EXPECT_EQ(sewer.Number(k), 0.0) << k;
  }
  const cad::XData maa = line.GetXData("MAA");
  ASSERT_EQ(maa.Size(), 11u);
  for (std::size_t k = 1; k < maa.Size(); ++k) EXPECT_EQ(maa.Number(k), 0.0) << k;
  // Item 8 is a string item; it reads as zero after the reset but still has the string code 1000.
  EXPECT_EQ(maa.codes[8], 1000);
  EXPECT_EQ(second.GetXData("SEWER").Text(1), "MH2");
  EXPECT_EQ(line.GetXData("PACKAGE"), package);
  EXPECT_EQ(line.GetXData("ASBILT"), asbuilt);
  EXPECT_EQ(line.Color(), 4);
  // The line without records is marked and left as it was; the run went on past it.
  EXPECT_EQ(bare.StartPoint(), P(30, 0, 2));
  EXPECT_EQ(bench.Marks(50), (std::vector<cad::Point3>{P(30, 0, 2)}));
  EXPECT_EQ(bench.ui.logLines().back(), "Data Reset...");
  EXPECT_EQ(bench.ui.progressValue(), 0);
}

TEST(DataReset, EscKeepsTheLinesResetSoFar) {
  Bench bench;
  cad::Line& first = bench.SewerLine(P(0, 0, 5), P(10, 0, 4), 1);
  cad::Line& second = bench.SewerLine(P(10, 0, 4), P(20, 0, 3), 2);
  bench.ui.expectMessage(std::string(kAreYouSure), ui::MessageAnswer::Yes);
  // The first line is finished when the second poll sees Esc. Its heights stay at 0, while the
  // second line still has height 4 and number 2: unlike Update DWG, this command does not undo
  // what it has done.
  bench.ui.pressEscapeAtPoll(2);
  EXPECT_EQ(ResetNetworkData(bench.context, "sewer"), Outcome::Cancelled);
  EXPECT_EQ(first.StartPoint().z, 0.0);
  EXPECT_EQ(second.StartPoint().z, 4.0);
  EXPECT_EQ(second.GetXData("MAA").Number(1), 2.0);
  EXPECT_EQ(bench.ui.status(), "Ready");
  // The closing log line belongs to a complete run, so a cancelled one must not write it.
  EXPECT_TRUE(bench.ui.logLines().empty());
}

// --- The rebuild order -------------------------------------------------------------------------

TEST(UpdateDwg, LateralsInDescendingNameOrderEachFromItsDownstreamEnd) {
  // The vectors are indexed by line number, so slot 0 is filler. A down value of 0 marks an
  // outfall, and a mainUp value of 0 a line where its lateral ends upstream.
  struct Case {
    const char* what;
    std::vector<std::int32_t> down, mainUp;
    std::vector<std::string> names;
    std::vector<std::int32_t> order;
  };
  // Lines 1 <- 2 <- 3 form one lateral (1 at the outfall); 5 -> 4 enters the start of 2.
  const std::vector<std::int32_t> down{0, 0, 1, 2, 2, 4};
  const std::vector<std::int32_t> mainUp{0, 2, 3, 0, 5, 0};
  const Case cases[] = {
      {"B before A", down, mainUp, {"", "A", "A", "A", "B", "B"}, {4, 5, 1, 2, 3}},
      {"A before 9", down, mainUp, {"", "9", "9", "9", "A", "A"}, {4, 5, 1, 2, 3}},
      {"9 before 10", down, mainUp, {"", "10", "10", "10", "9", "9"}, {4, 5, 1, 2, 3}},
      {"b before B", down, mainUp, {"", "b", "b", "b", "B", "B"}, {1, 2, 3, 4, 5}},
      {"no name last", down, mainUp, {"", "", "", "", "A", "A"}, {4, 5, 1, 2, 3}},
      {"equal names by number", down, mainUp, {"", "A", "A", "A", "A", "A"}, {1, 2, 3, 4, 5}},
      // Two outfalls, each with its lateral.
      {"two outfalls", {0, 0, 1, 0, 3}, {0, 2, 0, 4, 0}, {"", "X", "X", "Y", "Y"}, {3, 4, 1, 2}},
      {"empty network", {0}, {0}, {""}, {}},
  };
  for (const Case& c : cases) {
    // An empty fault means that the order is usable, so it is checked along with the lines; the
    // empty network counts as a success with no lines.
    const RebuildOrder order = LateralRebuildOrder(c.down, c.mainUp, c.names);
    EXPECT_EQ(order.fault, "") << c.what;
    EXPECT_EQ(order.lines, c.order) << c.what;
  }
}

TEST(UpdateDwg, LinksThatDoNotPlaceEveryLineOnceAreRefused) {
  // A ring: 1 and 2 are each other's main upstream line.
  EXPECT_NE(LateralRebuildOrder({0, 2, 1}, {0, 2, 1}, {"", "A", "A"}).fault, "");
  // Two lines name line 3 as their main upstream line.
  EXPECT_NE(LateralRebuildOrder({0, 0, 0, 1}, {0, 3, 3, 0}, {"", "A", "B", "A"}).fault, "");
}

// --- Update DWG on a drawing --------------------------------------------------------------------

// Lateral A: A3 -> A2 -> A1 -> outfall; lateral B: B2 -> B1 -> into the start of A2. Drawn out of
// order, with records Match leaves and records of other commands.
struct Network : Bench {
  // Draws the five lines, adds the extra records and properties, and then runs Match, because
  // Update DWG depends on the numbers and links Match writes. The check uses EXPECT since a fatal
  // ASSERT cannot be used in a constructor.
  Network() {
    struct Drawn {
      const char* name;
      cad::Point3 a, b;
      const char* lateral;
    };
    const Drawn drawn[] = {{"A3", P(0, 0, 3), P(40, 0, 2.5), "A"},
                           {"B2", P(40, 80), P(40, 40), "B"},
                           {"A1", P(80, 0), P(120, 0), "A"},
                           {"B1", P(40, 40), P(40, 0), "B"},
                           {"A2", P(40, 0), P(80, 0), "A"}};
    int number = 0;
    for (const Drawn& d : drawn) {
      SewerValues values;
      values.from = std::string("MH-") + d.name;
      values.lateral = d.lateral;
      lines[d.name] = &SewerLine(d.a, d.b, ++number, values, d.lateral);
    }
    lines["B1"]->SetXData(Record("PACKAGE", {"P2", "0"}, 1000));
    lines["A2"]->SetXData(Record("ASBILT", {"MH9", "MH8", 7.5}, 1000));
    lines["A2"]->SetXData(Record("OTHERAPP", {1.5}, 1040));
    lines["A1"]->FileProps().linetype = "DASHED";
    lines["A1"]->SetColor(5);
    cad::XData maa = lines["B2"]->GetXData("MAA");
    maa.values[7] = cad::Value(3.0);  // the lateral commands' whole number
    lines["B2"]->SetXData(maa);
    EXPECT_EQ(netedit::MatchNetwork(context, "sewer"), Outcome::Done);
  }

  // The cast holds because the selection asks for LINE entities. The rebuild test reads the result
  // by position, so the order of the selection matters.
  std::vector<cad::Line*> SewerLayerLines() {
    std::vector<cad::Line*> found;
    for (cad::Entity* e : On("LINE", "sewer")) found.push_back(static_cast<cad::Line*>(e));
    return found;
  }

  // Everything about the live entities of model space, in drawing order.
  std::string Snapshot() {
    // Flattens the drawing into one string, so that a single comparison covers order, layers,
    // colours, linetypes, coordinates and records. Coordinates go through std::to_string with six
    // decimals, so a smaller shift would go unnoticed.
    std::string text;
    Model().ForEach([&](const cad::Entity& e) {
      text += e.DxfName() + " " + e.Layer() + " " + std::to_string(e.Color()) + " " +
              e.FileProps().linetype;
      if (e.Type() == cad::EntityType::Line) {
        const auto& line = static_cast<const cad::Line&>(e);
        for (const cad::Point3& p : {line.StartPoint(), line.EndPoint()})
          text += " " + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
      }
      for (const cad::XData& record : e.XDataRecords()) {
        text += " [";
        // The code is written beside the text, so an item that changed type but still reads the
        // same also makes the snapshots differ.
        for (std::size_t k = 0; k < record.Size(); ++k)
          text += std::to_string(record.codes[k]) + ":" + record.Text(k) + ";";
        text += "]";
      }
      text += "\n";
    });
    return text;
  }

  // Points to the lines as first drawn. The tests still read them after Update DWG has erased
  // them, to tell the originals from their replacements.
  std::map<std::string, cad::Line*> lines;
};

TEST(UpdateDwg, RebuildsLateralBFirstKeepingEveryRecordAndProperty) {
  Network bench;
  std::map<std::string, std::vector<cad::XData>> records;
  // Copied before the command runs, because afterwards the originals are erased and the new lines
  // are compared with these copies.
  for (auto& [name, line] : bench.lines) records[name] = line->XDataRecords();
  // A value that the run must replace; it ends at 3. In the Esc test below the same 9 has to come
  // back.
  bench.engine.branchCount = 9;

  ASSERT_EQ(UpdateDrawing(bench.context, "sewer"), Outcome::Done);
  const std::vector<cad::Line*> now = bench.SewerLayerLines();
  // B sorts before A in descending order, and each lateral runs upstream from its downstream end.
  const char* expected[] = {"B1", "B2", "A1", "A2", "A3"};
  ASSERT_EQ(now.size(), 5u);
  for (std::size_t k = 0; k < now.size(); ++k) {
    const cad::Line& old = *bench.lines[expected[k]];
    const cad::Line& line = *now[k];
    SCOPED_TRACE(expected[k]);
    EXPECT_TRUE(old.IsErased());
    // Every record came across; Match numbered the new lines in their new drawing order.
    const auto& before = records[expected[k]];
    const auto& after = line.XDataRecords();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t r = 0; r < before.size(); ++r) {
      // Match rewrites this record, so it cannot be compared whole: B1 was number 4 and becomes 1.
      // Item 7 and item 8 do not depend on the numbering and must match; the other applications'
      // records must be equal throughout.
      if (before[r].Text(0) == "MAA") {
        EXPECT_EQ(after[r].Number(1), static_cast<double>(k + 1));
        EXPECT_EQ(after[r].Text(8), before[r].Text(8));
        EXPECT_EQ(after[r].Number(7), before[r].Number(7));
      } else {
        EXPECT_EQ(after[r], before[r]) << before[r].Text(0);
      }
    }
    // Slot 0 is unused, so the line at position k belongs in slot k + 1. The session must point to
    // the new line, not to the erased one.
    EXPECT_EQ(bench.session.lineObjects.at(k + 1), &line);
  }
  EXPECT_EQ(now[0]->StartPoint(), P(40, 40));  // B1, the downstream end of B
  EXPECT_EQ(now[4]->StartPoint(), P(0, 0, 3));
  EXPECT_EQ(now[2]->FileProps().linetype, "DASHED");
  EXPECT_EQ(now[2]->Color(), 5);
  EXPECT_TRUE(bench.On("LINE", "TEMP").empty());
  EXPECT_EQ(bench.engine.branchCount, 3);
  EXPECT_EQ(bench.ui.statusHistory().front(), "Get data");
  EXPECT_TRUE(bench.Logged("Update Dwg"));
  EXPECT_TRUE(bench.Logged("Match..."));
}

TEST(UpdateDwg, EscInMatchPutsEverythingBack) {
  Network bench;
  const std::string before = bench.Snapshot();
  // Keeps the pointers themselves, so the check after the cancel demands the original objects and
  // not equal copies.
  const std::vector<cad::Line*> objects = bench.session.lineObjects;
  bench.engine.branchCount = 9;
  // Five polls while reading, then the second poll of Match.
  bench.ui.pressEscapeAtPoll(bench.ui.pollCount() + 7);
  EXPECT_EQ(UpdateDrawing(bench.context, "sewer"), Outcome::Cancelled);
  EXPECT_EQ(bench.Snapshot(), before);
  EXPECT_EQ(bench.session.lineObjects, objects);
  EXPECT_EQ(bench.engine.branchCount, 9);
  for (auto& [name, line] : bench.lines) EXPECT_FALSE(line->IsErased()) << name;
  EXPECT_EQ(bench.ui.status(), "Ready");
}

TEST(UpdateDwg, EscWhileReadingChangesNothing) {
  Network bench;
  const std::string before = bench.Snapshot();
  // The count is relative because Match in the constructor has already polled. The third poll
  // falls within the five made while reading, before Match has started on the new lines.
  bench.ui.pressEscapeAtPoll(bench.ui.pollCount() + 3);
  EXPECT_EQ(UpdateDrawing(bench.context, "sewer"), Outcome::Cancelled);
  EXPECT_EQ(bench.Snapshot(), before);
  EXPECT_EQ(bench.ui.status(), "Ready");
}

TEST(UpdateDwg, FaultsAreRefusedBeforeAnyLineIsMade) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas capture nothing and change just the
    // network they are given.
    void (*spoil)(Network&);
    std::string message;
  };
  // Each case breaks one rule that the rebuild depends on: a record on the line, unique numbers,
  // numbers within 1 to 5, and links within 0 to 5, where 0 means no link. The first case adds its
  // line on EDIT, so lines of that layer are checked too.
  const Case cases[] = {
      {"a line without MAA", [](Network& n) { n.Line(P(200, 0), P(210, 0), "EDIT"); },
       std::string(acad::kEditErrorMessage)},
      {"two lines of one number",
       [](Network& n) {
         cad::XData maa = n.lines["A1"]->GetXData("MAA");
         maa.values[1] = cad::Value(1.0);
         n.lines["A1"]->SetXData(maa);
         maa = n.lines["A3"]->GetXData("MAA");
         maa.values[1] = cad::Value(1.0);
         n.lines["A3"]->SetXData(maa);
       },
       "Update DWG: two sewer lines have the number 1: run Edit, then Match."},
      {"a number beyond the lines",
       [](Network& n) {
         cad::XData maa = n.lines["A1"]->GetXData("MAA");
         maa.values[1] = cad::Value(6.0);
         n.lines["A1"]->SetXData(maa);
       },
       "Update DWG: a sewer line has the number 6, outside 1 to 5: run Edit, then Match."},
      {"a link beyond the lines",
       [](Network& n) {
         cad::XData maa = n.lines["A1"]->GetXData("MAA");
         maa.values[3] = cad::Value(17.0);
         n.lines["A1"]->SetXData(maa);
       },
       "Update DWG: line 3 is linked to line 17, outside 0 to 5: run Match."},
  };
  for (const Case& c : cases) {
    // A new network for each case, so that one fault cannot carry over into the next.
    Network bench;
    c.spoil(bench);
    // Taken after the spoiling and before the command, so the comparison shows what the command
    // changed and not what the case did.
    const std::vector<cad::Line*> objects = bench.session.lineObjects;
    const std::size_t entities = bench.On("LINE", "sewer").size();
    bench.ui.expectMessage(c.message, ui::MessageAnswer::Ok);
    EXPECT_EQ(UpdateDrawing(bench.context, "sewer"), Outcome::Stopped) << c.what;
    EXPECT_EQ(bench.On("LINE", "sewer").size(), entities) << c.what;
    for (auto& [name, line] : bench.lines) {
      EXPECT_FALSE(line->IsErased()) << c.what;
      EXPECT_EQ(line->Layer(), "sewer") << c.what;
    }
    EXPECT_EQ(bench.session.lineObjects, objects) << c.what;
  }
}

}  // namespace
}  // namespace duvra::plantools
