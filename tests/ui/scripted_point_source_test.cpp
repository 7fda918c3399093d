// The drawing database's point requests answered from the script: the Pick convention of the
// forms (a cancelled pick raises UserCancelled; the command asks whether to try again).
#include "cad/application.h"
#include "cad/error.h"
#include "ui/testing/scripted_point_source.h"

#include <gtest/gtest.h>

namespace duvra::ui::testing {
namespace {

// Asks until it has a point or the user gives up. Only a cancelled pick leads to the question; any
// other error passes on to the caller. OK loops back to GetPoint, Cancel returns nothing.
std::optional<cad::Point3> pickWithRetry(cad::Application& application, Service& ui) {
  while (true) {
    try {
      return application.Utility().GetPoint(std::nullopt, "Enter Insertion point: ");
    } catch (const cad::Error& error) {
      if (error.Code() != cad::error_code::kUserCancelled) throw;
    }
    if (ui.message("Please Enter Insertion Point", MessageButtons::OkCancel) != MessageAnswer::Ok)
      return std::nullopt;
  }
}

TEST(ScriptedPointSource, AnswersTheDatabasesPointRequests) {
  cad::Application application;
  ScriptedService ui;
  ScriptedPointSource points(ui);
  // From here on the database's GetPoint is answered from the script of `ui`, the same script that
  // answers the message boxes.
  application.SetPointSource(&points);
  ui.expectPoint("Enter Insertion point: ", std::nullopt)
      .expectMessage("Please Enter Insertion Point", MessageAnswer::Ok)
      .expectPoint("Enter Insertion point: ", Point{1308.7, 949.9, 0});
  const std::optional<cad::Point3> point = pickWithRetry(application, ui);
  ASSERT_TRUE(point.has_value());
  EXPECT_EQ(*point, (cad::Point3{1308.7, 949.9, 0}));
  EXPECT_EQ(points.lastDocument(), &application.ActiveDocument());
  // No space has been set yet, so 1 is the space a new document starts in.
  EXPECT_EQ(points.lastSpace(), 1);

  // Switching the space between two requests shows that the source reports the space of the latest
  // request, not the first one.
  application.ActiveDocument().SetActiveSpace(0);
  ui.expectPoint("Enter Insertion point: ", std::nullopt)
      .expectMessage("Please Enter Insertion Point", MessageAnswer::Cancel);
  EXPECT_FALSE(pickWithRetry(application, ui).has_value());
  EXPECT_EQ(points.lastSpace(), 0);
}

}  // namespace
}  // namespace duvra::ui::testing
