// Handles read from files may take all 64 bits, while drawings number their own objects from 1 up:
// an object keeps the low half of its handle itself and a high half other than 0 with its extras,
// which must then stay as long as the handle does, whatever else comes and goes there.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/document.h"
#include "test_support.h"

namespace duvra::cad {
namespace {

constexpr HandleId kLong = 0xABCDE'0000'0001;

// Objects of every kind given long handles read them back, are found by them, and the handles
// given out next go on from the highest.
TEST(LongHandles, ObjectsKeepAndAreFoundByHandlesOfAnyLength) {
  Document doc;
  Block& model = doc.ModelSpace();
  struct Case {
    DbObject* object;
    HandleId handle;
  };
  const std::vector<Case> cases = {
      {&model.AddLine({0, 0, 0}, {1, 1, 0}), 0xFFFFFFFFFF},
      {&model.AddText("118.57", {2, 2, 0}, 1), 0x1'0000'0000},
      {&doc.Layers().Add("LONG"), 0xFFFFFFFF},  // the most that needs no high half
      {&doc.Blocks().Add({0, 0, 0}, "Long"), 0x1234'5678'9ABC'DEF0},
      {&doc.Dictionaries().Add("long"), 0x2'0000'0000},
  };
  for (const Case& c : cases) doc.AssignHandle(*c.object, c.handle);
  for (const Case& c : cases) {
    EXPECT_EQ(c.object->Handle(), c.handle) << c.object->HandleText();
    EXPECT_EQ(&doc.HandleToObject(HandleToText(c.handle)), c.object) << HandleToText(c.handle);
    if (c.handle >> 32 != 0) {
      EXPECT_NE(doc.ObjectFromHandle(c.handle & 0xFFFFFFFF), c.object) << HandleToText(c.handle);
    }
  }
  Line& next = model.AddLine({0, 0, 0}, {2, 0, 0});
  EXPECT_EQ(next.Handle(), 0x1234'5678'9ABC'DEF1u);
  EXPECT_EQ(&doc.HandleToObject("123456789ABCDEF1"), &next);
}

// Each change that gives a text or an insert extras and takes them back again leaves the long
// handle as it was; another object's extras, made after, take no block the handle still needs.
TEST(LongHandles, TheHighHalfOutlivesTheExtrasTakenBack) {
  Document doc;
  Block& model = doc.ModelSpace();
  Block& definition = doc.Blocks().Add({0, 0, 0}, "Mark");
  definition.AddCircle({0, 0, 0}, 1);
  Text& text = model.AddText("MH-1", {1, 2, 0}, 1);
  Insert& insert = model.InsertBlock({5, 5, 0}, "Mark", 1, 1, 1, 0);
  doc.AssignHandle(text, kLong);
  doc.AssignHandle(insert, kLong + 1);
  const std::vector<std::function<void()>> comings = {
      [&] {
        text.SetTextAlignmentPoint({9, 9, 0});
      },
      [&] {
        text.SetInsertionPoint({1, 2, 3});
      },
      [&] {
        text.SetXData({1001, 1000}, {Value("APP"), Value("x")});
      },
      [&] { text.SetFileProps({.linetype = "DASHED"}); },
      [&] { insert.SetXScaleFactor(2); },
      [&] {
        insert.SetInsertionPoint({5, 5, 1});
      },
  };
  const std::vector<std::function<void()>> goings = {
      [&] { text.SetTextAlignmentPoint(text.InsertionPoint()); },
      [&] {
        text.SetInsertionPoint({1, 2, 0});
      },
      [&] { text.SetXData({1001}, {Value("APP")}); },
      [&] { text.SetFileProps({}); },
      [&] { insert.SetXScaleFactor(1); },
      [&] {
        insert.SetInsertionPoint({5, 5, 0});
      },
  };
  for (std::size_t i = 0; i < comings.size(); ++i) {
    comings[i]();
    goings[i]();
    // New extras: they would take the block of the text's or the insert's had it been given back.
    Line& other = model.AddLine({0, 0, 0}, {1, 0, 0});
    other.SetXData({1001, 1000}, {Value("APP"), Value("y")});
    EXPECT_EQ(text.Handle(), kLong) << i;
    EXPECT_EQ(insert.Handle(), kLong + 1) << i;
  }
  EXPECT_EQ(&doc.HandleToObject(HandleToText(kLong)), &text);
  EXPECT_EQ(text.TextAlignmentPoint(), (Point3{1, 2, 0}));
  EXPECT_EQ(insert.XScaleFactor(), 1);

  // Back to a short handle: the high half goes with no trace, whatever the extras hold.
  text.SetXData({1001, 1000}, {Value("APP"), Value("z")});
  doc.AssignHandle(text, 0x7FFF0000);
  doc.AssignHandle(insert, 0x7FFF0001);
  EXPECT_EQ(text.Handle(), 0x7FFF0000u);
  EXPECT_EQ(insert.Handle(), 0x7FFF0001u);
  EXPECT_EQ(text.GetXData("APP").Text(1), "z");
  EXPECT_EQ(doc.ObjectFromHandle(kLong), nullptr);
  EXPECT_EQ(&doc.HandleToObject("7FFF0000"), &text);
}

}  // namespace
}  // namespace duvra::cad
