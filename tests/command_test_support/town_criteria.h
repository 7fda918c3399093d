#pragma once
// The design criteria that the sample town's README has the user type on the project form before
// Solve, typed the same way by the tests that run the town's road.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "project/project_form.h"
#include "session/session.h"
#include "ui/service.h"

namespace duvra::project::testing {

constexpr float kTownMinCover = 1.2f;

inline const std::vector<std::pair<std::string, std::string>>& TownCriteria() {
  static const std::vector<std::pair<std::string, std::string>> typed = {{"LPCD1", "150"},
                                                                         {"LPCD2", "200"},
                                                                         {"minVelocity", "0.6"},
                                                                         {"min H/D", "0.3"},
                                                                         {"minCover(m)", "1.2"}};
  return typed;
}

// The Criteria page as a user fills it: the boxes the README names, then Close, which writes them
// into the drawing.
inline void TypeTownCriteria(session::Session& session, ui::Service& ui) {
  auto context = session.Acad(ui);
  InfiltrationTable table;
  ProjectForm form(context, table);
  form.ChooseTab(Tab::Criteria);
  for (const auto& [caption, text] : TownCriteria()) {
    bool typed = false;
    for (auto& row : form.Page().rows) {
      if (row.caption == caption) {
        row.text = text;
        typed = true;
      }
    }
    ASSERT_TRUE(typed) << "no box " << caption << " on the Criteria page";
  }
  ASSERT_TRUE(form.Close()) << "the project form did not close";
}

}  // namespace duvra::project::testing
