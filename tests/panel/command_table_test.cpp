// The command table as the map of the panel: one row a control, each command lighting its own
// step, and a function behind every command button.

#include "panel/command_table.h"

#include <gtest/gtest.h>

#include <set>

namespace duvra::panel {
namespace {

TEST(CommandTable, OneRowAControlEachLightingItsOwnStep) {
  std::set<Control> seen;
  for (const CommandRow& row : CommandTable()) {
    const ControlSpec& spec = Spec(row.control);
    EXPECT_TRUE(seen.insert(row.control).second) << spec.caption << " has two rows";
    if (row.step != 0) {
      EXPECT_EQ(row.step, spec.step) << spec.caption;
    }
    EXPECT_EQ(FindCommand(row.control), &row);
  }
  // "Asbuilt" opens the as-built window through its row too.
  ASSERT_NE(FindCommand(Control::Asbuilt), nullptr);
  EXPECT_NE(FindCommand(Control::Asbuilt)->run, nullptr);
}

TEST(CommandTable, EveryButtonRowRunsAFunctionAndNeverDisablesWhatItEnables) {
  for (const CommandRow& row : CommandTable()) {
    const ControlSpec& spec = Spec(row.control);
    const bool panelOnly = row.control == Control::Simulate || row.control == Control::TextWindow;
    EXPECT_EQ(row.run == nullptr, panelOnly) << spec.caption;
    for (Control stale : row.invalidates) {
      for (Control made : row.enables) EXPECT_NE(stale, made) << spec.caption;
    }
  }
}

}  // namespace
}  // namespace duvra::panel
