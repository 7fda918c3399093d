#pragma once
// The sample town's guided road from Start to Solve, each button pressed through `click` (a
// window's button, or the panel's entry point), the criteria typed as the README says.

#include <gtest/gtest.h>

#include "acad/diameter_table.h"
#include "command_test_support/town_criteria.h"
#include "panel/controls.h"
#include "session/session.h"
#include "ui/service.h"

namespace duvra::project::testing {

template <class Click>
void RunTownRoadToSolve(Click&& click, session::Session& session, ui::Service& ui) {
  using panel::Control;
  for (Control step :
       {Control::Start, Control::Edit, Control::Match, Control::ByLen, Control::Mhname,
        Control::ElvSet, Control::Gelv, Control::Region, Control::GetData}) {
    click(step);
  }
  ASSERT_GT(session.network.lineCount, 100);
  TypeTownCriteria(session, ui);
  acad::AcadContext diameterRun = session.Acad(ui);
  acad::ReloadDiameterTable(session.drawing, session.network, diameterRun.feedback);
  click(Control::Solve);
  ASSERT_EQ(session.engine.solveState, 2);
}

}  // namespace duvra::project::testing
