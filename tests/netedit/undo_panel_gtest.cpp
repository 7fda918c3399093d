// One panel command is one undo step: taking back a whole command, also one the user stopped
// with Esc, restores the drawing's entities, records and dictionaries exactly (compared as the
// written file's entities and objects), and redo brings its result back.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cad/dxf/dxf_file.h"
#include "cad/undo_journal.h"
#include "panel_test_support/panel_button_fixture.h"

namespace duvra::netedit {
namespace {

using panel::Control;

std::string Section(const std::string& file, const std::string& name) {
  const std::size_t start = file.find("\r\n" + name + "\r\n");
  if (start == std::string::npos) return {};
  return file.substr(start, file.find("ENDSEC", start) - start);
}

std::string Content(cad::Document& document) {
  const std::string file = dxf::WriteDxf(document);
  return Section(file, "ENTITIES") + Section(file, "OBJECTS");
}

class CommandUndo : public panel::testing::PanelButtonFixture {
 protected:
  cad::Document& Document() { return session.cad.ActiveDocument(); }

  // Start, then a tree of lines (a main line with side lines) drawn, edited and matched.
  void DrawnAndMatched() {
    Document().Layers().Add("sewer");
    ASSERT_NO_FATAL_FAILURE(Start());
    Document().ModelSpace().InsertBlock({200, 0, 0}, "Endblock", 1, 1, 1, 0);
    for (int i = 0; i < 20; ++i) {
      const double x = 10.0 * i;
      AddLine({x, 0, 0}, {x + 10, 0, 0});
      AddLine({x + 10, 10.0 + i, 0}, {x + 10, 0, 0});
    }
    Click(Control::Edit);
    Click(Control::Match);
  }
  void AddLine(const cad::Point3& a, const cad::Point3& b) {
    Document().ModelSpace().AddLine(a, b).SetLayer("EDIT");
  }
};

TEST_F(CommandUndo, UndoTakesBackAWholeCommandAndRedoRepeatsIt) {
  ASSERT_NO_FATAL_FAILURE(DrawnAndMatched());
  cad::Document& document = Document();
  const std::string before = Content(document);
  Click(Control::ByLen);
  const std::string after = Content(document);
  ASSERT_NE(before, after);
  EXPECT_EQ(document.Journal().UndoName(), "By Len");

  ASSERT_TRUE(document.Journal().Undo());
  EXPECT_EQ(Content(document), before);
  EXPECT_EQ(document.Journal().UndoName(), "Match");
  ASSERT_TRUE(document.Journal().Redo());
  EXPECT_EQ(Content(document), after);
}

// Esc at different points of By Len: while ranking, while naming, while rebuilding the lines.
class CommandUndoAfterEsc : public CommandUndo, public ::testing::WithParamInterface<int> {};

TEST_P(CommandUndoAfterEsc, UndoTakesBackACommandEndedByEsc) {
  ASSERT_NO_FATAL_FAILURE(DrawnAndMatched());
  cad::Document& document = Document();
  const std::string before = Content(document);
  ui.pressEscapeAtPoll(ui.pollCount() + GetParam());
  Click(Control::ByLen);
  if (document.Journal().UndoName() != "By Len") {
    EXPECT_EQ(Content(document), before);  // stopped before it changed anything
    return;
  }
  ASSERT_TRUE(document.Journal().Undo());
  EXPECT_EQ(Content(document), before);
}

INSTANTIATE_TEST_SUITE_P(Polls, CommandUndoAfterEsc, ::testing::Values(1, 5, 20, 60, 150, 400));

}  // namespace
}  // namespace duvra::netedit
