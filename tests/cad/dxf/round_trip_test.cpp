/*
 * Builds drawings in memory, writes them as DXF text, reads that text back and compares. Some
 * tests compare the bytes of repeated saves, which catches any value that drifts; others compare
 * single properties, which catches what the writer and the reader might both lose. A few start
 * from text written by hand or from a file on disk, so that the ways of loading are held against
 * each other. Each test makes its own document, and many use the shared sample drawing, whose
 * entities they address by their position in model space.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <numbers>

#include "cad/dxf/dxf_file.h"
#include "sample_drawing.h"

namespace duvra::dxf {
namespace {

using cad::Point3;

cad::Entity& ModelItem(cad::Document& doc, std::size_t i) { return doc.ModelSpace().Item(i); }

TEST(RoundTrip, SaveLoadSaveGivesIdenticalBytes) {
  auto doc = testing::MakeSampleDrawing();
  const std::string first = WriteDxf(*doc);
  ReadResult loaded = ReadDxf(first);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(loaded.warnings.empty()) << loaded.warnings.front();
  const std::string second = WriteDxf(*loaded.document);
  ASSERT_EQ(first.size(), second.size());
  // Compared as a truth value so that a failure does not print both texts in full.
  EXPECT_TRUE(first == second);
  EXPECT_EQ(WriteDxf(*ReadDxf(second).document), second);
}

// A file of several megabytes: the load hands back what it has read as it goes, and a save of
// what it loaded gives the same bytes as the text read from memory.
TEST(RoundTrip, LargeFileLoadsAsItsTextReads) {
  auto doc = std::make_unique<cad::Document>("large.dxf");
  for (int i = 0; i < 12000; ++i) {
    auto& line = doc->ModelSpace().AddLine({i * 1.5, 0.25, 0}, {i * 1.5 + 1, 2, 0});
    // Codes and values run in step: the application's name first under 1001, then twenty entries
    // that alternate between strings (1000) and reals (1040).
    std::vector<std::int16_t> codes{1001};
    std::vector<cad::Value> values{"SEWER"};
    for (int k = 0; k < 20; ++k) {
      codes.push_back(k % 2 == 0 ? 1000 : 1040);
      // i * 20 + k differs for every string in the drawing, so an entry that ended up on the wrong
      // line would show.
      values.push_back(k % 2 == 0 ? cad::Value("MH-" + std::to_string(i * 20 + k))
                                  : cad::Value(i + k / 7.0));
    }
    line.SetXData(codes, values);
  }
  const std::filesystem::path path = testing::UniqueTempPath("large.dxf");
  SaveDxf(*doc, path.string());
  const std::string text = WriteDxf(*doc);
  // Makes sure that the file is really beyond 6 MiB; a smaller one might not exercise the
  // piecewise loading that this test is about.
  ASSERT_GT(std::filesystem::file_size(path), std::size_t{6} << 20);
  auto loaded = LoadDxf(path.string()).document;
  std::filesystem::remove(path);
  EXPECT_EQ(WriteDxf(*loaded), WriteDxf(*ReadDxf(text).document));
  EXPECT_EQ(loaded->ModelSpace().Count(), 12000u);
  // Entry 0 is the application's name, so entry 19 is the one made with k = 18: 11999 * 20 + 18 =
  // 239998.
  EXPECT_EQ(static_cast<cad::Line&>(ModelItem(*loaded, 11999)).GetXData("SEWER").Text(19),
            "MH-239998");
}

// Entities whose records go back and forth between layers of the table, in other spellings, and
// a layer the table lacks (made as named) are read onto their layers, and found by them.
TEST(RoundTrip, EntitiesAreReadOntoTheirLayersAndFoundByThem) {
  const std::string line = "  0\nLINE\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n";
  const std::string text = "  0\nTEXT\n 10\n0\n 20\n0\n 40\n1\n  1\nz\n";
  // Puts a layer group directly after the record's first pair. The name of the record starts at
  // offset 4, behind "  0" and its line break, so the search from there finds the end of the name.
  const auto on = [](const std::string& record, const std::string& layer) {
    return record.substr(0, record.find('\n', 4) + 1) + "  8\n" + layer + "\n" +
           record.substr(record.find('\n', 4) + 1);
  };
  // Replacing four characters at offset 4 turns TEXT into ATTRIB. The two attributes belong to the
  // INSERT, up to SEQEND, which leaves five entities in model space. NEW is first met on an
  // attribute and then as "new" on a text.
  const std::string file =
      "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  0\nLAYER\n  2\nA\n 70\n0\n"
      "  0\nLAYER\n  2\nB\n 70\n0\n  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n" +
      on(line, "A") + "  0\nINSERT\n  8\nB\n 66\n1\n  2\nP\n 10\n0\n 20\n0\n" +
      on(text, "A").replace(4, 4, "ATTRIB") + "  2\nT\n" + on(text, "NEW").replace(4, 4, "ATTRIB") +
      "  2\nU\n  0\nSEQEND\n" + on(text, "new") + on(line, " b") + on(text, "A") +
      "  0\nENDSEC\n  0\nEOF\n";
  for (const std::string& contents : {file, testing::BehindALongComment(file)}) {
    const auto doc = ReadDxf(contents).document;
    cad::Block& model = doc->ModelSpace();
    ASSERT_EQ(model.Count(), 5u);
    // " b" is read as B and "new" as NEW, the spelling met first, so entities report the layer's
    // own name and not the one in their record.
    const std::vector<std::string> layers = {"A", "B", "NEW", "B", "A"};
    for (std::size_t i = 0; i < layers.size(); ++i) EXPECT_EQ(model.Item(i).Layer(), layers[i]);
    const auto& insert = static_cast<cad::Insert&>(model.Item(1));
    const std::vector<cad::Attribute*> attributes = insert.GetAttributes();
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0]->Layer(), "A");
    EXPECT_EQ(attributes[1]->Layer(), "NEW");
    const auto found = [&](cad::EntityType type, std::string_view layer) {
      return doc->EntitiesOfTypeAndLayer({type}, &doc->Layers().Item(layer));
    };
    using Found = std::vector<cad::Entity*>;
    // Looks the entities up by type and layer, which must agree with the names above. The
    // attribute on A is not found as a text.
    EXPECT_EQ(found(cad::EntityType::Line, "A"), Found{&model.Item(0)});
    EXPECT_EQ(found(cad::EntityType::Line, "B"), Found{&model.Item(3)});
    EXPECT_EQ(found(cad::EntityType::Insert, "B"), Found{&model.Item(1)});
    EXPECT_EQ(found(cad::EntityType::Text, "NEW"), Found{&model.Item(2)});
    EXPECT_EQ(found(cad::EntityType::Text, "A"), Found{&model.Item(4)});
    EXPECT_EQ(found(cad::EntityType::Text, "B"), Found{});
  }
}

TEST(RoundTrip, KeepsGeometryRecordsAndOrder) {
  auto original = testing::MakeSampleDrawing();
  auto doc = ReadDxf(WriteDxf(*original)).document;
  ASSERT_EQ(doc->ModelSpace().Count(), original->ModelSpace().Count());
  // The handles must agree as well as the order, since references between objects go by handle.
  for (std::size_t i = 0; i < original->ModelSpace().Count(); ++i) {
    EXPECT_EQ(ModelItem(*doc, i).Handle(), ModelItem(*original, i).Handle());
    EXPECT_EQ(ModelItem(*doc, i).DxfName(), ModelItem(*original, i).DxfName());
    EXPECT_EQ(ModelItem(*doc, i).XDataRecords(), ModelItem(*original, i).XDataRecords());
    EXPECT_EQ(ModelItem(*doc, i).Layer(), ModelItem(*original, i).Layer());
    EXPECT_EQ(ModelItem(*doc, i).Color(), ModelItem(*original, i).Color());
  }
  auto& line = static_cast<cad::Line&>(ModelItem(*doc, 1));
  // The last coordinate needs all 17 significant digits; written with fewer it would come back as
  // 0.3.
  EXPECT_EQ(line.EndPoint(), (Point3{0.1, 0.2, 0.30000000000000004}));
  EXPECT_EQ(line.GetXData("sewer").Text(1), "*2                  ");

  auto& text = static_cast<cad::Text&>(ModelItem(*doc, 3));
  // Blanks at both ends, the code %%c, a caret and characters beyond ASCII all have to come back
  // as they were, with %%c not turned into its symbol.
  EXPECT_EQ(text.TextString(), "  Project %%c200 \u00FC\u20AC \u0416 x^y  ");
  EXPECT_EQ(text.Alignment(), cad::TextAlignment::kMiddle);
  EXPECT_EQ(text.TextAlignmentPoint(), (Point3{5.5, 6.5, 7}));
  EXPECT_EQ(text.StyleName(), "ROMANS");
  // The file holds this angle in degrees, so it passes through two conversions and is compared
  // with a small tolerance.
  EXPECT_DOUBLE_EQ(text.Rotation(), std::numbers::pi / 7);

  auto& outline = static_cast<cad::LwPolyline&>(ModelItem(*doc, 5));
  EXPECT_EQ(outline.Vertices(), static_cast<cad::LwPolyline&>(ModelItem(*original, 5)).Vertices());
  EXPECT_TRUE(outline.Closed());
  EXPECT_EQ(outline.Elevation(), 3.5);

  auto& profile = static_cast<cad::Polyline&>(ModelItem(*doc, 6));
  EXPECT_EQ(profile.Vertices(), static_cast<cad::Polyline&>(ModelItem(*original, 6)).Vertices());

  auto& zone = static_cast<cad::Insert&>(ModelItem(*doc, 7));
  EXPECT_EQ(zone.Name(), "Areablock");
  ASSERT_EQ(zone.GetAttributes().size(), 2u);
  EXPECT_EQ(zone.GetAttributes()[0]->TagString(), "MhName");
  EXPECT_EQ(zone.GetAttributes()[0]->TextString(), "Z7 ");
  EXPECT_TRUE(zone.GetAttributes()[1]->Invisible());
  // The block is found under another spelling than the "Areablock" that the insert reports.
  EXPECT_EQ(doc->Blocks().Item("AREABLOCK").Origin(), (Point3{0.1, 0, 0}));

  EXPECT_FALSE(doc->Layers().Item("off-layer").LayerOn());
  EXPECT_TRUE(doc->Layers().Item("FROZEN").Freeze());
  EXPECT_TRUE(doc->Layers().Item("LOCKED").Lock());
  EXPECT_EQ(doc->Layers().Item("sewer").Color(), 3);
  EXPECT_EQ(doc->ActiveLayer().Name(), "sewer");
  EXPECT_EQ(doc->TextStyles().Item("romans").Width(), 0.8);

  const cad::XRecordData data =
      static_cast<cad::XRecord&>(doc->Dictionaries().Item("MHNAME").GetObject("mhname"))
          .GetXRecordData();
  ASSERT_EQ(data.Size(), 2u);
  EXPECT_EQ(data.Text(0), "GetMhname");
  EXPECT_EQ(data.Text(1), "17");
}

TEST(RoundTrip, KeepsPaperSpaceAndViewportView) {
  auto original = testing::MakeSampleDrawing();
  auto doc = ReadDxf(WriteDxf(*original)).document;
  const cad::Block& paper = doc->PaperSpace();
  cad::Viewport* viewport = nullptr;
  paper.ForEach([&](cad::Entity& e) {
    // Viewport 1 stands for the paper sheet itself and is passed over; the view to be checked
    // belongs to another one.
    if (e.Type() == cad::EntityType::Viewport && static_cast<cad::Viewport&>(e).Id() != 1)
      viewport = &static_cast<cad::Viewport&>(e);
  });
  ASSERT_NE(viewport, nullptr);
  // The angle is held in radians, so it is turned back to degrees before comparing.
  EXPECT_NEAR(viewport->TwistAngle() * 180 / std::numbers::pi, -90.0456493067138, 1e-12);
  EXPECT_NEAR(viewport->ViewCenter().x, 512345.5, 1e-6);
  EXPECT_NEAR(viewport->ViewCenter().y, 4123456.75, 1e-6);
  EXPECT_EQ(viewport->ViewHeight(), 125.5);
  EXPECT_EQ(viewport->Width(), 400);
}

// The region is written as polylines, yet it must load as one region and not as two outlines, with
// its loops, outer mark, layer and colour intact.
TEST(RoundTrip, RegionComesBackAsRegion) {
  cad::Document doc("regions.dxf");
  cad::Region& region = doc.ModelSpace().AddRegionFromLoops(
      {{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}, {{10, 10, 0}, {12, 10, 0}, {12, 12, 0}, {10, 12, 0}}});
  region.SetOuter(true);
  region.SetLayer("zones");
  region.SetColor(50);
  const std::string first = WriteDxf(doc);
  EXPECT_NE(first.find("LWPOLYLINE"), std::string::npos);
  auto loaded = ReadDxf(first).document;
  ASSERT_EQ(loaded->ModelSpace().Count(), 1u);
  ASSERT_EQ(ModelItem(*loaded, 0).Type(), cad::EntityType::Region);
  const auto& back = static_cast<cad::Region&>(ModelItem(*loaded, 0));
  EXPECT_EQ(back.Loops(), region.Loops());
  EXPECT_TRUE(back.IsOuter());
  EXPECT_EQ(back.Layer(), "zones");
  EXPECT_EQ(back.Color(), 50);
  // Exact equality is fair here because the loops come back unchanged, so the same sum is formed
  // from the same numbers.
  EXPECT_EQ(back.Area(), region.Area());
}

TEST(RoundTrip, TextsKeepEveryCharacter) {
  cad::Document doc("texts.dxf");
  // Strings that could be mistaken for DXF's own notation or break its lines: line breaks, control
  // characters, carets, and backslash sequences that look like encoded characters. The empty
  // string must also remain as an entry of its own.
  const std::vector<std::string> texts = {"tab\there",
                                          "two\r\nlines",
                                          "caret ^ and ^J",
                                          "\\U+0041 is not A",
                                          "\\M+182A0 neither",
                                          "NUL\x01",
                                          "  both ends  ",
                                          "",
                                          "\u00B0 \u00F8 \u20AC \u0416 \U0001F600"};
  std::vector<std::int16_t> codes = {1001};
  std::vector<cad::Value> values = {cad::Value("TEXTS")};
  for (const std::string& text : texts) {
    codes.push_back(1000);
    values.emplace_back(text);
  }
  cad::Line& line = doc.ModelSpace().AddLine({0, 0, 0}, {1, 1, 1});
  line.SetXData(codes, values);
  doc.ModelSpace().AddText(texts[3], {0, 0, 0}, 1);
  const std::string text = WriteDxf(doc);
  auto back = ReadDxf(text).document;
  // Compares the complete list, so a lost, added or split entry fails as surely as a changed
  // character.
  EXPECT_EQ(back->ModelSpace().Item(0).GetXData("TEXTS"), line.GetXData("TEXTS"));
  EXPECT_EQ(static_cast<cad::Text&>(back->ModelSpace().Item(1)).TextString(), texts[3]);
  EXPECT_EQ(WriteDxf(*back), text);
}

TEST(RoundTrip, NewHandlesAfterALoadContinueFromTheFile) {
  auto doc = testing::MakeSampleDrawing();
  const std::string text = WriteDxf(*doc);
  const cad::HandleId seed = doc->HandleSeed();
  auto back = ReadDxf(text).document;
  // Taken before anything is added, since the next new entity uses up this very handle.
  EXPECT_EQ(back->HandleSeed(), seed);
  cad::Line& added = back->ModelSpace().AddLine({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(added.Handle(), seed);
  EXPECT_EQ(back->ObjectFromHandle(ModelItem(*doc, 0).Handle())->Kind(), cad::ObjectKind::Entity);
}

// Handles in files may take all 64 bits: a drawing whose objects have handles beyond 32 bits (a
// block and its contents' owner, an insert and its attributes' owner, a layer, a dictionary and
// its record's owner, an entity) saves again as it was read, and finds its objects by them.
TEST(RoundTrip, HandlesBeyondThirtyTwoBitsReadAndSaveAsTheyWere) {
  auto doc = testing::MakeSampleDrawing();
  cad::Insert* zone = nullptr;
  doc->ModelSpace().ForEach([&](cad::Entity& entity) {
    if (entity.Type() == cad::EntityType::Insert) zone = &static_cast<cad::Insert&>(entity);
  });
  ASSERT_NE(zone, nullptr);
  // Up to 15 hexadecimal digits, the most a file's handle may have.
  const std::vector<std::pair<cad::DbObject*, cad::HandleId>> objects = {
      {&doc->Blocks().Item("Areablock"), 0xFFFFFFFFFF},
      {zone, 0x1'0000'0000},
      {&doc->Layers().Item("sewer"), 0xFED'CBA9'8765'4321},
      {&doc->Dictionaries().Item("Lastdate"), 0x2'0000'0001},
      {&ModelItem(*doc, 0), 0x3'0000'0000},
  };
  // Assigned before the drawing is written, so that the owner references in the text must carry
  // the long handles too.
  for (const auto& [object, handle] : objects) doc->AssignHandle(*object, handle);
  const std::string text = WriteDxf(*doc);
  const ReadResult read = ReadDxf(text);
  EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();
  // A handle cut to 32 bits anywhere, in an object or in a reference to it, would change the text.
  EXPECT_EQ(WriteDxf(*read.document), text);
  for (const auto& [object, handle] : objects) {
    const cad::DbObject& back = read.document->HandleToObject(cad::HandleToText(handle));
    EXPECT_EQ(back.Handle(), handle);
    EXPECT_EQ(back.Kind(), object->Kind());
  }
}

TEST(RoundTrip, KeepsViewLimitsAndActiveSettings) {
  auto doc = testing::MakeSampleDrawing();
  // The width comes before the height here, 800 and then 400; the checks below would notice if the
  // two were exchanged.
  doc->SetModelView({{512000, 4123000, 0}, 800, 400, 0});
  doc->SetLimits(cad::Box2::Of({-10, -20, 0}, {1000, 500, 0}));
  doc->SetActiveTextStyle(doc->TextStyles().Item("ROMANS"));
  auto back = ReadDxf(WriteDxf(*doc)).document;
  EXPECT_EQ(back->ModelView().center, (Point3{512000, 4123000, 0}));
  EXPECT_EQ(back->ModelView().height, 400);
  EXPECT_EQ(back->ModelView().width, 800);
  EXPECT_EQ(back->Limits(), doc->Limits());
  EXPECT_EQ(back->ActiveTextStyle().Name(), "ROMANS");
  EXPECT_EQ(back->ActiveLayer().Name(), "sewer");
}

// Draw All numbers a viewport per sheet: a drawing of many sheets holds ids beyond 16 bits, and its
// file must open again.
TEST(RoundTrip, ViewportIdsBeyondSixteenBitsReadBack) {
  cad::Document doc("sheets.dxf");
  // 32767 is the last id that fits a signed 16-bit number and 32768 the first that does not;
  // 2147483647 is the largest for 32 bits.
  for (const int id : {32767, 32768, 40000, 2147483647})
    doc.PaperSpace().AddPViewport({100, 80, 0}, 150, 90).SetId(id);
  const ReadResult read = ReadDxf(WriteDxf(doc));
  std::vector<int> ids;
  read.document->PaperSpace().ForEach([&](const cad::Entity& entity) {
    if (entity.Type() == cad::EntityType::Viewport)
      ids.push_back(static_cast<const cad::Viewport&>(entity).Id());
  });
  // The leading 1 is a viewport that the test did not add itself; the others follow in the order
  // in which they were added.
  EXPECT_EQ(ids, (std::vector<int>{1, 32767, 32768, 40000, 2147483647}));
}

}  // namespace
}  // namespace duvra::dxf
