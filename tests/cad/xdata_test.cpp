/*
 * Checks the application records (xdata) attached to entities, from the public calls down to their
 * packed form. SetXData takes parallel lists of codes and values, converts each value to the kind
 * its code asks for and files the record under the application named by item 0; GetXData unpacks
 * it again. The fixture tests work on a line or text of a drawing, with its undo journal where
 * history matters. The PackedXDataTest cases build packed records directly, and check that an
 * earlier state can be rebuilt from a later one and a description of the difference. The last test
 * covers dictionaries and their records, which convert values by code in the same way.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "cad/document.h"
#include "cad/packed_xdata.h"
#include "cad/undo_journal.h"
#include "test_support.h"

namespace duvra::cad {
namespace {

// A new fixture is made for each test, so no record passes from one to the next. The line belongs
// to doc, which therefore has to be declared first.
class XDataTest : public ::testing::Test {
 protected:
  Document doc;
  Line& line = doc.ModelSpace().AddLine({0, 0, 0}, {1, 0, 0});
};

TEST_F(XDataTest, ValuesAreStoredByCode) {
  // The code, not the type of the given value, decides what is stored. For instance 2.5 under 1070
  // becomes the 16-bit 2 and 3.5 under 1071 the 32-bit 4, as halves go to the even neighbour; 0.1
  // + 0.2 is slightly more than 0.3 as a double, and 15 digits round that away.
  struct Case {
    const char* name;
    std::int16_t code;
    Value given;
    Value stored;
  } cases[] = {
      {"number 0 under 1000 reads back as \"0\"", 1000, Value(0.0), Value("0")},
      {"integer under 1000", 1000, Value(std::int32_t{12}), Value("12")},
      {"double under 1000 keeps 15 digits", 1000, Value(0.1 + 0.2), Value("0.3")},
      {"float under 1000 keeps 7 digits", 1000, Value(1.1f), Value("1.1")},
      {"negative fraction under 1000", 1000, Value(-0.5), Value("-0.5")},
      {"text keeps trailing blanks", 1000, Value("PVC 200    "), Value("PVC 200    ")},
      {"NUL becomes a blank", 1000, Value(std::string("AB\0\0", 4)), Value("AB  ")},
      {"empty under 1000", 1000, Value(), Value("")},
      {"float under 1040 becomes its exact double", 1040, Value(0.1f),
       Value(static_cast<double>(0.1f))},
      {"numeric text under 1040", 1040, Value(" 2.5 "), Value(2.5)},
      {"empty under 1040", 1040, Value(), Value(0.0)},
      {"1070 rounds half to even", 1070, Value(2.5), Value(std::int16_t{2})},
      {"1071 rounds half to even", 1071, Value(3.5), Value(std::int32_t{4})},
      {"point under 1010", 1010, Value(Point3{1, 2, 3}), Value(Point3{1, 2, 3})},
  };
  for (const Case& c : cases) {
    // Each case replaces the MAA record of the case before. Item 0 is the application name, so the
    // value under test is item 1.
    line.SetXData({1001, c.code}, {"MAA", c.given});
    XData data = line.GetXData("MAA");
    ASSERT_EQ(data.Size(), 2u) << c.name;
    EXPECT_EQ(data.Code(1), c.code) << c.name;
    EXPECT_EQ(data.ValueAt(1), c.stored) << c.name;
  }
}

TEST_F(XDataTest, ConversionErrors) {
  EXPECT_CAD_ERROR(line.SetXData({1001, 1040}, {"MAA", "abc"}), error_code::kTypeMismatch);
  EXPECT_CAD_ERROR(line.SetXData({1001, 1040}, {"MAA", ""}), error_code::kTypeMismatch);
  // 40000 is past 32767, the largest 16-bit value, and is refused rather than wrapped.
  EXPECT_CAD_ERROR(line.SetXData({1001, 1070}, {"MAA", 40000.0}), error_code::kOverflow);
  // One character more than the 255 that RecordsKeepTheirPlaceAndEveryKindOfValue stores and reads
  // back.
  EXPECT_CAD_ERROR(line.SetXData({1001, 1000}, {"MAA", std::string(256, 'x')}),
                   error_code::kInvalidInput);
  // From here the lists themselves are malformed: two codes with one value, a first code other
  // than 1001, no items at all, and 999 as an item's code.
  EXPECT_CAD_ERROR(line.SetXData({1001, 1000}, {"MAA"}), error_code::kGenericFailure);
  EXPECT_CAD_ERROR(line.SetXData({1000, 1000}, {"MAA", "x"}), error_code::kGenericFailure);
  EXPECT_CAD_ERROR(line.SetXData({}, {}), error_code::kGenericFailure);
  EXPECT_CAD_ERROR(line.SetXData({1001, 999}, {"MAA", "x"}), error_code::kGenericFailure);
  // A failed write leaves the old record untouched.
  EXPECT_FALSE(line.GetXData("MAA").Present());
}

TEST_F(XDataTest, OneRecordPerApplicationMatchedCaseInsensitively) {
  line.SetXData({1001, 1000, 1000}, {"SEWER", "a", "b"});
  line.SetXData({1001, 1040}, {"maa", 1.5});
  line.SetXData({1001, 1000}, {"sewer", "c"});  // replaces the whole record
  XData sewer = line.GetXData("Sewer");
  ASSERT_EQ(sewer.Size(), 2u);
  // The first write registered "SEWER"; the later "sewer" replaced the record's items but not the
  // spelling of the name.
  EXPECT_EQ(sewer.Text(0), "SEWER");  // the registered spelling
  EXPECT_EQ(sewer.Text(1), "c");
  EXPECT_EQ(line.GetXData("MAA").Text(0), "maa");
  EXPECT_EQ(line.GetXData("").Size(), 4u);  // every record, in order
  // The two records of two items follow one another, so items 0 and 1 are SEWER's and item 2 is
  // the name that opens the second.
  EXPECT_EQ(line.GetXData("").Text(2), "maa");
  EXPECT_TRUE(doc.RegisteredApplications().Contains("Sewer"));
  EXPECT_EQ(doc.RegisteredApplications().Item("MAA").Name(), "maa");
  // Counted in place, a record is matched as GetXData matches it.
  EXPECT_EQ(PackedXData::ItemCount(line.PackedXDataRecords(), " sewer "), 2u);
  EXPECT_EQ(PackedXData::ItemCount(line.PackedXDataRecords(), "MAA"), 2u);
  EXPECT_EQ(PackedXData::ItemCount(line.PackedXDataRecords(), "other"), 0u);
  line.SetXData({1001}, {"SEWER"});  // item 0 alone removes the record
  EXPECT_FALSE(line.GetXData("SEWER").Present());
  EXPECT_EQ(PackedXData::ItemCount(line.PackedXDataRecords(), "SEWER"), 0u);
  line.SetXData({1001}, {"maa"});
  // Once the last record is removed the entity holds no packed data at all, so callers of
  // PackedXDataRecords must expect null. ItemCount accepts that null and gives 0.
  EXPECT_EQ(line.PackedXDataRecords(), nullptr);
  EXPECT_EQ(PackedXData::ItemCount(line.PackedXDataRecords(), "maa"), 0u);
}

// A record copied into lists that held another is the record GetXData gives, and nothing of what
// the lists held before; an absent record leaves them empty.
TEST_F(XDataTest, RecordCopiedIntoUsedListsIsTheRecordGetXDataGives) {
  line.SetXData({1001, 1000, 1040, 1070, 1000},
                {"SEWER", "a text longer than a short string's room", 2.5, 3.0, "x"});
  line.SetXData({1001, 1040}, {"maa", 1.5});
  XData into = line.GetXData("SEWER");
  // The names alternate between the record of two items and the one of five, so the lists have to
  // shrink and grow again, and the absent name comes last, when they are full.
  for (const char* application : {" maa ", "Sewer", "MAA", "SEWER", "other"}) {
    PackedXData::CopyRecord(line.PackedXDataRecords(), application, into);
    EXPECT_EQ(into, line.GetXData(application)) << application;
  }
  // No application is named "" (GetXData's "every record" is not a record).
  into = line.GetXData("SEWER");
  PackedXData::CopyRecord(line.PackedXDataRecords(), "", into);
  EXPECT_FALSE(into.Present());
  // Filled again first, so that the check below shows the lists being emptied and not merely left
  // empty.
  into = line.GetXData("SEWER");
  PackedXData::CopyRecord(nullptr, "SEWER", into);
  EXPECT_FALSE(into.Present());
}

// The start of a record read into used lists is the start of the record GetXData gives, whatever
// the lists held: longer or shorter, another kind of value in an item's place.
TEST_F(XDataTest, RecordStartCopiedIntoUsedListsIsTheStartOfTheRecord) {
  line.SetXData({1001, 1000, 1040, 1070, 1000},
                {"SEWER", "a text longer than a short string's room", 2.5, 3.0, "x"});
  // Items 1 and 2 swap kinds between the records: SEWER has a text and then a number there, maa a
  // number and then a text. Reusing the lists must replace the kind of an item, not just its
  // content.
  line.SetXData({1001, 1040, 1000}, {"maa", 1.5, "text where SEWER has a number"});
  const struct {
    const char* application;
    // How many leading items to copy, the name included. A count past the end gives the whole
    // record: 9 asked of maa gives its 3 items.
    std::size_t count;
  } cases[] = {{"SEWER", 1}, {"maa", 2}, {"SEWER", 3}, {"maa", 3},
               {"SEWER", 5}, {"maa", 9}, {"SEWER", 2}, {"other", 4}};
  XData into = line.GetXData("SEWER");
  for (const auto& c : cases) {
    PackedXData::CopyRecordStart(line.PackedXDataRecords(), c.application, c.count, into);
    XData whole = line.GetXData(c.application);
    // The expected start is cut from the full record. Codes and values are parallel lists, so both
    // are cut to the same length.
    if (whole.Size() > c.count) {
      whole.codes.resize(c.count);
      whole.values.resize(c.count);
    }
    EXPECT_EQ(into, whole) << c.application << " " << c.count;
  }
}

// The records are kept with an entity's other rare properties (file properties, raw groups, a
// text's own alignment point): taking any of them away leaves the others, and undo brings the
// records back whichever of them the entity has.
TEST_F(XDataTest, RecordsStayWhenTheOtherRarePropertiesGoAndComeBackOnUndo) {
  Text& text = doc.ModelSpace().AddText("T", {0, 0, 0}, 1);
  text.SetXData({1001, 1000}, {"SEWER", "a"});
  EntityFileProps props;
  props.thickness = 2.0;
  text.SetFileProps(props);
  text.SetExtraCodes({{102, "{ACAD_REACTORS"}});
  // Differs from the insertion point, so the text has to keep it apart; setting it back to {0, 0,
  // 0} below ends that.
  text.SetTextAlignmentPoint({5, 0, 0});
  text.SetFileProps({});
  text.SetExtraCodes({});
  text.SetTextAlignmentPoint({0, 0, 0});
  EXPECT_EQ(text.GetXData("SEWER").Text(1), "a");

  // The other way round: here the record goes and the file properties must stay.
  text.SetFileProps(props);
  text.SetXData({1001}, {"SEWER"});
  EXPECT_FALSE(text.GetXData("SEWER").Present());
  EXPECT_EQ(text.FileProps(), props);

  // The text still has its file properties while the line was given none, so the steps run both
  // with and without other rare properties beside the records.
  for (Entity* entity : std::vector<Entity*>{&text, &line}) {
    doc.Journal().BeginStep("records");
    entity->SetXData({1001, 1000}, {"SEWER", "b"});
    doc.Journal().EndStep();
    doc.Journal().BeginStep("more records");
    entity->SetXData({1001, 1000}, {"SEWER", "c"});
    doc.Journal().EndStep();
    ASSERT_TRUE(doc.Journal().Undo());
    EXPECT_EQ(entity->GetXData("SEWER").Text(1), "b");
    // The second undo goes back to before the first step, when the entity had no SEWER record, so
    // the record must vanish and not just change.
    ASSERT_TRUE(doc.Journal().Undo());
    EXPECT_FALSE(entity->GetXData("SEWER").Present());
    ASSERT_TRUE(doc.Journal().Redo());
    EXPECT_EQ(entity->GetXData("SEWER").Text(1), "b");
  }
  EXPECT_EQ(text.FileProps(), props);
}

TEST_F(XDataTest, RecordsKeepTheirPlaceAndEveryKindOfValue) {
  // One value for each kind of storage, with a text of the full 255 characters among them. The
  // codes in the call below are in the same order, so kinds[k] is stored as item k + 1.
  const Value kinds[] = {Value(std::int16_t{-7}),          Value(std::int32_t{70000}),   Value(0.1),
                         Value(Point3{1.5, -2.25, 1e300}), Value(std::string(255, 'z')), Value("")};
  line.SetXData({1001, 1070, 1071, 1040, 1010, 1000, 1000},
                {"A", kinds[0], kinds[1], kinds[2], kinds[3], kinds[4], kinds[5]});
  line.SetXData({1001, 1000}, {"B", "b"});
  line.SetXData({1001, 1000}, {"C", "c"});
  line.SetXData({1001, 1000, 1000}, {"b", "b1", "b2"});  // replaced in its place
  std::vector<XData> records = line.XDataRecords();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Text(0), "A");
  EXPECT_EQ(records[1].Text(2), "b2");
  EXPECT_EQ(records[2].Text(0), "C");
  for (std::size_t k = 0; k < std::size(kinds); ++k) {
    EXPECT_EQ(records[0].ValueAt(k + 1), kinds[k]) << k;
    // The index tells which alternative the value holds, so a 16-bit number that came back as a
    // 32-bit one would fail here.
    EXPECT_EQ(records[0].ValueAt(k + 1).Raw().index(), kinds[k].Raw().index()) << k;
  }
  line.SetXData({1001}, {"B"});  // removed: the others keep their order
  records = line.XDataRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Text(0), "A");
  EXPECT_EQ(records[1].Text(0), "C");
  EXPECT_EQ(line.GetXData("c").Text(1), "c");
}

// Reals are stored in fewer bytes when a float or nothing holds them exactly: each must read back
// bit for bit, the sign of zero, infinities, NaN payloads and subnormals included.
TEST_F(XDataTest, RealsReadBackBitForBit) {
  // Compares the bytes because == cannot: it takes 0.0 and -0.0 as equal, and a NaN as different
  // from itself.
  const auto bits = [](double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  };
  // Values on both sides of what a float can hold. 16777217 is 2^24 + 1, the first whole number a
  // float must round, 0.1 has no exact float either, and the smallest double subnormal would
  // become zero in one.
  const double reals[] = {0.0,
                          -0.0,
                          1.5,
                          -1234.5,
                          0.1,
                          16777217.0,
                          static_cast<double>(std::numeric_limits<float>::max()),
                          static_cast<double>(std::numeric_limits<float>::denorm_min()),
                          std::numeric_limits<double>::denorm_min(),
                          1e300,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  std::vector<std::int16_t> codes{1001};
  std::vector<Value> values;
  values.emplace_back(std::string("MAA"));
  for (double real : reals) {
    codes.push_back(1040);
    values.emplace_back(real);
  }
  line.SetXData(codes, values);
  // A second record behind the long one, so that the steps below change one record while the other
  // has to come through unharmed.
  line.SetXData({1001, 1000}, {"SEWER", "s"});
  const XData maa = line.GetXData("MAA");
  ASSERT_EQ(maa.Size(), std::size(reals) + 1);
  for (std::size_t k = 0; k < std::size(reals); ++k) {
    // Asserted because std::get<double> on the next line throws if the value holds another kind.
    ASSERT_EQ(maa.ValueAt(k + 1).Raw().index(), Value(0.0).Raw().index()) << k;
    EXPECT_EQ(bits(std::get<double>(maa.ValueAt(k + 1).Raw())), bits(reals[k])) << k;
  }
  // A record written again as it was, and one changed, in one undo step each.
  doc.Journal().BeginStep("same");
  // Writing an equal record still makes a step of its own, which is why two undos and two redos
  // must succeed below.
  line.SetXData(codes, values);
  doc.Journal().EndStep();
  doc.Journal().BeginStep("changed");
  line.SetXData({1001, 1000}, {"SEWER", "t"});
  doc.Journal().EndStep();
  ASSERT_TRUE(doc.Journal().Undo());
  ASSERT_TRUE(doc.Journal().Undo());
  EXPECT_EQ(line.GetXData("SEWER").Text(1), "s");
  EXPECT_EQ(line.GetXData("MAA").Size(), std::size(reals) + 1);
  ASSERT_TRUE(doc.Journal().Redo());
  ASSERT_TRUE(doc.Journal().Redo());
  EXPECT_EQ(line.GetXData("SEWER").Text(1), "t");
  // Item 2 is reals[1], as the name takes item 0.
  EXPECT_EQ(bits(line.GetXData("MAA").Number(2)), bits(-0.0));
}

TEST_F(XDataTest, ItemAccessorsRaiseOnAbsentRecordsAndPastTheEnd) {
  XData absent = line.GetXData("ASBILT");
  EXPECT_FALSE(absent.Present());
  EXPECT_TRUE(absent.codes.empty() && absent.values.empty());
  // On an absent record an index gives a type mismatch, even index 0; the subscript error is for a
  // record that exists but is too short.
  EXPECT_CAD_ERROR(absent.ValueAt(1), error_code::kTypeMismatch);
  EXPECT_CAD_ERROR(absent.Code(0), error_code::kTypeMismatch);
  line.SetXData({1001, 1000}, {"ASBILT", "x"});
  XData present = line.GetXData("asbilt");
  EXPECT_CAD_ERROR(present.ValueAt(2), error_code::kSubscriptOutOfRange);
  EXPECT_EQ(present.Text(1), "x");
}

TEST_F(XDataTest, ValueReading) {
  EXPECT_EQ(Value(" 12.5").ToNumberVB(), 12.5);
  EXPECT_CAD_ERROR(Value("").ToNumberVB(), error_code::kTypeMismatch);
  EXPECT_CAD_ERROR(Value("12abc").ToNumberVB(), error_code::kTypeMismatch);
  EXPECT_EQ(Value(1234567.0).ToTextVB(), "1234567");
  EXPECT_EQ(Value().ToTextVB(), "");
}

TEST_F(XDataTest, SizeLimitPerEntity) {
  std::vector<std::int16_t> codes{1001};
  std::vector<Value> values{"BIG"};
  for (int i = 0; i < 70; ++i) {
    codes.push_back(1000);
    values.push_back(std::string(250, 'x'));
  }
  // 70 texts of 250 characters make 17,500. Each is within the length allowed for one text, so it
  // is the size of the whole that is refused.
  EXPECT_CAD_ERROR(line.SetXData(codes, values), error_code::kInvalidInput);
}

// The undo history keeps an entity's earlier records described against its later ones: what
// Restore makes of the description is the earlier records exactly, whichever items changed.
// Names stored as a file may spell them (blanks at the ends, another case) are found as
// NamesEqual finds them, whatever their size against the name asked for.
TEST(PackedXDataTest, RecordsAreFoundByTrimmedNameWithoutRegardToCase) {
  PackedXDataRef data;
  // Packed directly rather than through SetXData, so the names keep their blanks and case and no
  // registered spelling replaces them.
  const char* stored[] = {"sewer", " Maa\t", "asbilt", "  ", "\tPKG"};
  for (std::size_t k = 0; k < std::size(stored); ++k) {
    XData record;
    record.Append(1001, Value(stored[k]));
    record.Append(1070, Value(std::int16_t{1}));
    // An index equal to the number of records held appends; the first round starts from null.
    data = PackedXData::Replaced(data.get(), k, &record);
  }
  const struct {
    const char* wanted;
    // The index of the matching record, or 5, the number of records, when none matches. "sewe" and
    // "sewers" are one character short and one long, so neither a prefix nor an extension may
    // match.
    std::size_t found;
  } cases[] = {{"sewer", 0}, {"SEWER", 0}, {"sewe", 5},   {"sewers", 5}, {"maa", 1},
               {"MAA", 1},   {"ma", 5},    {"asbilt", 2}, {"", 3},       {"pkg", 4},
               {"PKG", 4},   {"pk", 5},    {"other", 5}};
  for (const auto& c : cases) EXPECT_EQ(data->Find(c.wanted), c.found) << c.wanted;
}

TEST(PackedXDataTest, EarlierRecordsComeBackFromTheirDescription) {
  // The number is item 2 of the record, which the sign check further down relies on.
  const auto record = [](const std::string& app, double number, const std::string& text) {
    XData data;
    data.Append(1001, Value(app));
    data.Append(1000, Value(text));
    data.Append(1040, Value(number));
    data.Append(1070, Value(std::int16_t{7}));
    data.Append(1000, Value("tail " + text));
    return data;
  };
  // Builds new packed data on each call, held by the returned reference alone; Describe declines
  // data that has another holder.
  const auto set = [](const std::vector<XData>& records) {
    PackedXDataRef data;
    for (std::size_t k = 0; k < records.size(); ++k)
      data = PackedXData::Replaced(data.get(), k, &records[k]);
    return data;
  };
  const XData maa = record("MAA", 1.5, "MH12");
  const XData sewer = record("SEWER", -0.0, "A");
  const struct Case {
    const char* name;
    std::vector<XData> before, after;
  } cases[] = {
      {"a number in the middle", {maa, sewer}, {record("MAA", 2.75, "MH12"), sewer}},
      {"a longer text", {maa, sewer}, {maa, record("SEWER", -0.0, "A-1-2-3-4")}},
      {"a shorter text", {maa, sewer}, {record("MAA", 1.5, "M"), sewer}},
      {"the sign of a zero", {maa, sewer}, {maa, record("SEWER", 0.0, "A")}},
      {"every record", {maa, sewer}, {record("MAA", 3, "X"), record("SEWER", 4, "Y")}},
      {"a record added", {maa}, {maa, sewer}},
      {"an application renamed", {maa}, {record("MAB", 1.5, "MH12")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackedXDataRef before = set(c.before);
    const PackedXDataRef after = set(c.after);
    // Unpacked now, because the packed original is released before the restore.
    const std::vector<XData> expected = before->Records();
    // Describe appends, so the description begins at offset 3, and that is where Restore is
    // pointed.
    std::vector<char> described(3, 'x');  // appended after what is there
    ASSERT_TRUE(PackedXData::Describe(*before.get(), *after.get(), described));
    // Gives up the only reference, leaving Restore nothing to work from but the later records and
    // the description.
    before = PackedXDataRef();
    const PackedXDataRef again = PackedXData::Restore(*after.get(), described.data() + 3);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Records(), expected);
    // The size counted for the entity limit must also match that of records packed afresh, not
    // only the items.
    EXPECT_EQ(again->LimitBytes(0), set(c.before)->LimitBytes(0));
    // Equality would let 0.0 pass for -0.0, so the sign of the last record's number is compared
    // separately.
    EXPECT_EQ(std::signbit(std::get<double>(again->Records().back().values[2].Raw())),
              std::signbit(std::get<double>(expected.back().values[2].Raw())));
    // Against other records than those it was described against: nothing.
    EXPECT_FALSE(
        PackedXData::Restore(*set({record("MAA", 9, "other"), sewer}).get(), described.data() + 3));
  }
  // Records held elsewhere too are not described: keeping them costs nothing.
  const PackedXDataRef shared = set({maa, sewer});
  // A second reference to the same data is what makes Describe return false and leave the output
  // as it was.
  const PackedXDataRef holder = shared;
  std::vector<char> described;
  EXPECT_FALSE(PackedXData::Describe(*shared.get(), *set({maa}).get(), described));
  EXPECT_TRUE(described.empty());
}

// Wherever the records differ (every byte of a record, at its start, its end or across the words
// it is compared by) and however much (a byte, a whole record, records of many kilobytes, items
// added or removed), the description gives back the earlier records exactly.
TEST(PackedXDataTest, EarlierRecordsComeBackWhereverAndHoweverMuchTheyDiffer) {
  const auto set = [](const std::vector<std::string>& texts) {
    XData record;
    record.Append(1001, Value("MAA"));
    for (const std::string& text : texts) record.Append(1000, Value(text));
    record.Append(1070, Value(std::int16_t{7}));
    return PackedXData::Replaced(nullptr, 0, &record);
  };
  // Takes the earlier records by value so that it can release them before restoring; callers pass
  // a temporary, which keeps the reference unshared. If describing or restoring fails the result
  // is an empty record, which equals none of the expected ones, as those have at least the name
  // and the closing number.
  const auto restored = [](PackedXDataRef before, const PackedXDataRef& after) {
    std::vector<char> described;
    if (!PackedXData::Describe(*before.get(), *after.get(), described)) return XData();
    before = PackedXDataRef();
    const PackedXDataRef again = PackedXData::Restore(*after.get(), described.data());
    return again ? again->Record(0) : XData();
  };
  const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";  // 40 characters
  // A replaced character keeps the length, so only one byte of the text differs; a removed one
  // moves all that follows it. Both are tried in both directions, as the earlier records may be
  // the longer or the shorter.
  for (std::size_t at = 0; at < text.size(); ++at) {
    SCOPED_TRACE("character " + std::to_string(at));
    std::string changed = text;
    changed[at] = '#';
    EXPECT_EQ(restored(set({text}), set({changed})), set({text})->Record(0));
    EXPECT_EQ(restored(set({changed}), set({text})), set({changed})->Record(0));
    std::string shorter = text;
    shorter.erase(at, 1);
    EXPECT_EQ(restored(set({text}), set({shorter})), set({text})->Record(0));
    EXPECT_EQ(restored(set({shorter}), set({text})), set({shorter})->Record(0));
  }
  // Far beyond what SetXData accepts; Replaced is called directly here and does not apply those
  // limits.
  const std::string longText(20000, 'x');
  const struct Case {
    const char* name;
    std::vector<std::string> before, after;
  } cases[] = {
      {"kilobytes against a few bytes", {longText, "a"}, {"b"}},
      {"a few bytes against kilobytes", {"b"}, {longText, "a"}},
      {"kilobytes alike but one byte", {longText + "1"}, {longText + "2"}},
      {"items removed", {"a", "b", "c", "d"}, {"a"}},
      {"items added", {"a"}, {"a", "b", "c", "d"}},
      {"nothing alike", {"abc"}, {"xyz", "uvw"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(restored(set(c.before), set(c.after)), set(c.before)->Record(0));
    // The texts plus two: the application name in front and the 1070 number at the end.
    EXPECT_EQ(restored(set(c.before), set(c.after)).Size(), c.before.size() + 2);
  }
}

TEST(XRecordTest, DictionariesAndRecords) {
  Document doc;
  Dictionary& dict = doc.Dictionaries().Add("Lastdate");
  // Adding a name that exists, in whatever case, gives the same object, so the addresses are
  // compared.
  EXPECT_EQ(&doc.Dictionaries().Add("LASTDATE"), &dict);  // returned unchanged
  EXPECT_EQ(&doc.Dictionaries().Item("lastdate"), &dict);
  EXPECT_CAD_ERROR(doc.Dictionaries().Item("nothing"), error_code::kKeyNotFound);
  XRecord& record = dict.AddXRecord("projecttag");
  EXPECT_FALSE(record.GetXRecordData().Present());
  // Unlike an entity's record this one needs no 1001 item in front: item 0 is already a value.
  record.SetXRecordData({2}, {"12/12/2026"});
  EXPECT_EQ(&dict.AddXRecord("PROJECTTAG"), &record);
  EXPECT_EQ(record.GetXRecordData().Text(0), "12/12/2026");
  XRecord& names = doc.Dictionaries().Add("mhname").AddXRecord("Mhname");
  // Converted by code as in xdata: 17.0 under 2 becomes "17", "2.5" under 40 the double 2.5, and
  // 3.0 under 70 the 16-bit 3.
  names.SetXRecordData({2, 2, 40, 70}, {"MH", 17.0, "2.5", 3.0});
  XRecordData data = names.GetXRecordData();
  EXPECT_EQ(data.ValueAt(1), Value("17"));  // a count under a text code becomes text
  EXPECT_EQ(data.ValueAt(2), Value(2.5));
  EXPECT_EQ(data.ValueAt(3), Value(std::int16_t{3}));
  // The cast is unchecked and holds because AddXRecord made the entry under this name.
  EXPECT_EQ(&static_cast<XRecord&>(doc.Dictionaries().Item("MHNAME").GetObject("mhname")), &names);
  EXPECT_CAD_ERROR(names.SetXRecordData({2, 2}, {"x"}), error_code::kGenericFailure);
  EXPECT_CAD_ERROR(dict.GetObject("missing"), error_code::kKeyNotFound);
  // The name exists here but belongs to a record, so Item raises a type mismatch and not the
  // missing key error above; GetObject is what reaches a record.
  EXPECT_CAD_ERROR(doc.Dictionaries().Item("Lastdate").Item("projecttag"),
                   error_code::kTypeMismatch);
}

}  // namespace
}  // namespace duvra::cad
