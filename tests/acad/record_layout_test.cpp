// Every record layout written and read back through its declaration: each item must land where
// the record's format puts it, in its type, and come back into the member it came from.

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "acad/records.h"

namespace duvra::acad {
namespace {

using cad::xdata::kReal;
using cad::xdata::kText;

// An item as the record's format has it: position, type code and the stored value.
struct Expected {
  // Counted from 0, where the application name stands.
  std::size_t position;
  std::int16_t code;
  cad::Value value;
};

// `text` must not be longer than `width`: the unsigned difference would wrap to a huge count and
// the string constructor would throw.
std::string Padded(const std::string& text, std::size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// What is wrong with a layout: a new record of the wrong size, an item in the wrong place or
// type, or a read that does not give back the model it was written from.
template <class Model>
std::vector<std::string> Faults(const layout::Layout<Model>& declared, const Model& seeded,
                                std::size_t size, const std::vector<Expected>& expected) {
  // Faults are collected instead of asserted, since ExpectLayout also needs this check to fail for
  // layouts it has damaged on purpose.
  std::vector<std::string> faults;
  const cad::XData record = layout::NewRecord(declared, seeded);
  if (record.Size() != size) faults.push_back("size " + std::to_string(record.Size()));
  for (const Expected& item : expected) {
    const std::size_t k = item.position;
    // The bounds test comes first, because a damaged layout can give a record too short for this
    // position. Both values are normalised under the item's code, so that they are compared in the
    // form that code calls for and not in the type the test wrote.
    if (k >= record.Size() || record.codes[k] != item.code ||
        cad::xdata::Normalize(item.code, record.values[k]) !=
            cad::xdata::Normalize(item.code, item.value)) {
      faults.push_back("item " + std::to_string(k));
    }
  }
  // Starts from defaults, so a member that no row brings back differs from the seeded one. This
  // works only if the seed gives each member of the layout a value other than its default and
  // leaves members outside the layout unset.
  Model read{};
  // A read can throw when a row is missing. Caught here, that counts as one more fault and the
  // caller's loop over the rows goes on.
  try {
    layout::ReadRecord(declared, record, read);
    if (!(read == seeded)) faults.push_back("read back differs");
  } catch (const std::exception& failure) {
    faults.push_back(std::string("read failed: ") + failure.what());
  }
  return faults;
}

// The declared layout passes, and a copy missing any one of its rows fails.
template <class Model>
void ExpectLayout(const layout::Layout<Model>& declared, const Model& seeded, std::size_t size,
                  const std::vector<Expected>& expected) {
  EXPECT_EQ(Faults(declared, seeded, size, expected), std::vector<std::string>{});
  // Checks the test itself: if a row could be dropped without a fault, neither the expected items
  // nor the read-back would be watching it. A new row therefore needs a seeded value or a filler
  // entry in the expected list.
  for (std::size_t missing = 0; missing < declared.items.size(); ++missing) {
    std::vector<layout::Item<Model>> cut(declared.items.begin(), declared.items.end());
    cut.erase(cut.begin() + static_cast<std::ptrdiff_t>(missing));
    const layout::Layout<Model> withoutRow{declared.application, declared.name, cut};
    EXPECT_NE(Faults(withoutRow, seeded, size, expected), std::vector<std::string>{})
        << declared.application << " without row " << missing;
  }
}

// Adds the items that no member supplies: 0.0 at the positions in `reals` and "0" at those in
// `texts`. Their place in the list does not matter, as each entry carries its own position.
std::vector<Expected> Fillers(std::vector<Expected> items, std::initializer_list<std::size_t> reals,
                              std::initializer_list<std::size_t> texts) {
  for (std::size_t k : reals) items.push_back({k, kReal, 0.0});
  for (std::size_t k : texts) items.push_back({k, kText, "0"});
  return items;
}

TEST(RecordLayout, SewerRecordHoldsTheDesignOfALine) {
  // The numbers all differ, so two rows with their members swapped cannot pass.
  model::SewerLine line;
  line.fromManhole = "MH-A";
  line.toManhole = "MH-B";
  line.qAdd = 1.25f;
  line.area1 = 2.5f;
  line.area2 = 3.75f;
  line.pop1 = 40.0f;
  line.pop2 = 55.5f;
  line.lateralName = "L-7";
  line.diameter = 300.0f;
  line.slope = 0.0045f;
  line.minCover = 1.2f;
  line.sewerItem12 = 0.006f;
  line.diaOption = 4;
  line.invertUp = 98.7f;
  line.status = "ES";
  // Items 0 to 15 carry data, 16 to 19 are real fillers and 20 is a text filler, together the 21
  // passed as the size. Names are filled to 20 characters, the lateral to 40 and the status to 7;
  // the integer diaOption is stored as the real 4.0.
  const std::vector<Expected> expected = Fillers({{0, cad::xdata::kAppName, "SEWER"},
                                                  {1, kText, Padded("MH-A", 20)},
                                                  {2, kText, Padded("MH-B", 20)},
                                                  {3, kReal, 1.25f},
                                                  {4, kReal, 2.5f},
                                                  {5, kReal, 3.75f},
                                                  {6, kReal, 40.0f},
                                                  {7, kReal, 55.5f},
                                                  {8, kText, Padded("L-7", 40)},
                                                  {9, kReal, 300.0f},
                                                  {10, kReal, 0.0045f},
                                                  {11, kReal, 1.2f},
                                                  {12, kReal, 0.006f},
                                                  {13, kReal, 4.0},
                                                  {14, kReal, 98.7f},
                                                  {15, kText, Padded("ES", 7)}},
                                                 {16, 17, 18, 19}, {20});
  ExpectLayout(layouts::kSewer, line, 21, expected);
}

TEST(RecordLayout, AsbuiltRecordHoldsTheLineAsBuilt) {
  model::SewerLine line;
  line.asbuiltFrom = "A1";
  line.asbuiltTo = "A2";
  line.asbuiltLength = 42.5f;
  line.asbuiltLateral = "LAT";
  line.asbuiltDiameter = 250.0f;
  line.asbuiltSlope = 0.0031f;
  line.asbuiltGround1 = 101.5f;
  line.asbuiltGround2 = 100.25f;
  line.asbuiltInvert1 = 98.125f;
  line.asbuiltMaterial = "PVC";
  // Names, lateral and material are 8 wide here. The application name and ten members take 11
  // items and the fillers the other 10; one filler, item 13, stands between the ground levels and
  // the invert.
  const std::vector<Expected> expected = Fillers({{0, cad::xdata::kAppName, "ASBILT"},
                                                  {1, kText, Padded("A1", 8)},
                                                  {2, kText, Padded("A2", 8)},
                                                  {7, kReal, 42.5f},
                                                  {8, kText, Padded("LAT", 8)},
                                                  {9, kReal, 250.0f},
                                                  {10, kReal, 0.0031f},
                                                  {11, kReal, 101.5f},
                                                  {12, kReal, 100.25f},
                                                  {14, kReal, 98.125f},
                                                  {15, kText, Padded("PVC", 8)}},
                                                 {3, 4, 5, 6, 13, 16, 17, 18, 19}, {20});
  ExpectLayout(layouts::kAsbuilt, line, 21, expected);
}

TEST(RecordLayout, DrawPlanStartsTheAsbuiltRecordFromTheDesign) {
  model::SewerLine line;
  line.fromManhole = "MH-A";
  line.toManhole = "MH-B";
  line.length = 42.5f;
  line.lateralName = "L-7";
  line.diameter = 300.0f;
  line.slope = 0.0045f;
  line.groundUp = 101.5f;
  line.groundDown = 100.25f;
  line.invertUp = 98.7f;
  line.asbuiltMaterial = "PVC";  // not the design's: the new record holds "0"
  // ExpectLayout does not fit here, because the record is written from the design members but
  // kAsbuilt reads it into the as-built ones. The positions are the same, with item 7 taken from
  // `length`, while the texts keep the design's widths of 20 and 40 instead of 8.
  const cad::XData record = AsbuiltRecord(line);
  const std::vector<Expected> expected = Fillers({{1, kText, Padded("MH-A", 20)},
                                                  {2, kText, Padded("MH-B", 20)},
                                                  {7, kReal, 42.5f},
                                                  {8, kText, Padded("L-7", 40)},
                                                  {9, kReal, 300.0f},
                                                  {10, kReal, 0.0045f},
                                                  {11, kReal, 101.5f},
                                                  {12, kReal, 100.25f},
                                                  {14, kReal, 98.7f}},
                                                 {3, 4, 5, 6, 13, 16, 17, 18, 19}, {15, 20});
  // The loop indexes up to item 20, so a shorter record must end the test here.
  ASSERT_EQ(record.Size(), 21u);
  for (const Expected& item : expected) {
    EXPECT_EQ(record.codes[item.position], item.code) << item.position;
    EXPECT_EQ(cad::xdata::Normalize(item.code, record.values[item.position]),
              cad::xdata::Normalize(item.code, item.value))
        << item.position;
  }
}

// A patch writes only its members' items, each in its type code, and refuses a member that no
// item or more than one item holds, or a filler.
TEST(RecordLayout, PatchWritesItsMembersByPositionOnly) {
  model::SewerLine line;
  line.toManhole = "MH-9";
  line.slope = 0.0125f;
  // Given in another order than their items, 10 before 2, so the result cannot hang on the order
  // of the members.
  const std::array<layout::Member<model::SewerLine>, 2> members = {&model::SewerLine::slope,
                                                                   &model::SewerLine::toManhole};
  // Only items 0 to 12 instead of the full 21: the record has to reach the highest item patched,
  // here 10, but need not be complete.
  cad::XData record;
  record.Append(cad::xdata::kAppName, "SEWER");
  // Each value is its own position, so a write to a wrong item shows. Item 10 gets the text code,
  // though kSewer holds the slope there as a real; `expected` keeps that code, since only the
  // value is to change.
  for (std::size_t k = 1; k <= 12; ++k) {
    record.Append(k % 2 == 0 ? kText : kReal, static_cast<double>(k));
  }
  cad::XData expected = record;
  expected.values[2] = Padded("MH-9", 20);
  expected.values[10] = 0.0125f;
  layout::PatchRecord(layout::PatchOf(layouts::kSewer, members), record, line);
  EXPECT_EQ(record, expected);

  // Codes and values run in parallel and are cut together. With items 0 to 9 left, item 2 is still
  // there but item 10 is not, and the patch has to throw rather than skip the slope.
  record.codes.resize(10);
  record.values.resize(10);
  EXPECT_ANY_THROW(layout::PatchRecord(layout::PatchOf(layouts::kSewer, members), record, line));

  // PatchOf itself refuses these, before a record is involved: the SEWER record has no item for
  // the ground level, and an empty member names nothing to look for.
  const std::array<layout::Member<model::SewerLine>, 1> notHeld = {&model::SewerLine::groundUp};
  const std::array<layout::Member<model::SewerLine>, 1> filler = {{}};
  EXPECT_THROW(layout::PatchOf(layouts::kSewer, notHeld), std::logic_error);
  EXPECT_THROW(layout::PatchOf(layouts::kSewer, filler), std::logic_error);
  // With the slope in two rows, there is no telling which item a patch should write.
  const std::array<layout::Item<model::SewerLine>, 2> twice{
      {{1, layout::Kind::Real, &model::SewerLine::slope},
       {2, layout::Kind::Real, &model::SewerLine::slope}}};
  const layout::Layout<model::SewerLine> heldTwice{"T", "T", twice};
  const std::array<layout::Member<model::SewerLine>, 1> slope = {&model::SewerLine::slope};
  EXPECT_THROW(layout::PatchOf(heldTwice, slope), std::logic_error);
}

TEST(RecordLayout, DiameterRecordHoldsOneRowOfTheTable) {
  // Ten reals follow the application name and there is no filler, hence 11 items. All ten values
  // differ, so a swap of two rows shows.
  model::DiameterRow row;
  row.diameter = 400.0f;
  row.minSlope = 0.002f;
  row.maxVelocity = 3.5f;
  row.maxHD = 0.75f;
  row.manningN = 0.013f;
  row.pipePrice = 120.5f;
  row.pipeConsCost = 80.25f;
  row.mhConsCost = 300.0f;
  row.baseDepth = 1.5f;
  row.costFactor = 2.0f;
  ExpectLayout(layouts::kDiameter, row, 11,
               {{0, cad::xdata::kAppName, "Diameter"},
                {1, kReal, 400.0f},
                {2, kReal, 0.002f},
                {3, kReal, 3.5f},
                {4, kReal, 0.75f},
                {5, kReal, 0.013f},
                {6, kReal, 120.5f},
                {7, kReal, 80.25f},
                {8, kReal, 300.0f},
                {9, kReal, 1.5f},
                {10, kReal, 2.0f}});
}

TEST(RecordLayout, MaaRecordHoldsTheLinksOfALine) {
  const layouts::MaaFields links{.own = 7,
                                 .down = 8,
                                 .mainUp = 6,
                                 .side1 = 11,
                                 .side2 = 12,
                                 .side3 = 13,
                                 .lateralRank = 2,
                                 .sheet = "S-3",
                                 .lateralOrigin = 5,
                                 .zone = "4"};
  // The link numbers are stored as reals, and the two texts are expected at their own length,
  // without the blanks that fill the SEWER names. Both filler lists are empty, as the application
  // name and the ten fields account for all 11 items.
  ExpectLayout(layouts::kMaa, links, 11,
               Fillers({{0, cad::xdata::kAppName, "MAA"},
                        {1, kReal, 7.0},
                        {2, kReal, 8.0},
                        {3, kReal, 6.0},
                        {4, kReal, 11.0},
                        {5, kReal, 12.0},
                        {6, kReal, 13.0},
                        {7, kReal, 2.0},
                        {8, kText, "S-3"},
                        {9, kReal, 5.0},
                        {10, kText, "4"}},
                       {}, {}));
}

}  // namespace
}  // namespace duvra::acad
