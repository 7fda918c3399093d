// The guide's pictures: each frame's two pictures show something, and show different things.
#include "cadview/aci_colors.h"
#include "cadview/step_pictures.h"

#include <gtest/gtest.h>

namespace duvra::cadview {
namespace {

// Counts the pixels that differ from the drawing background. A picture merely filled with that
// colour gives 0, and so does a null image, whose height is 0.
int PaintedPixels(const QImage& image) {
  const QRgb background = BackgroundColor().rgb();
  int painted = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != background) ++painted;
  return painted;
}

TEST(StepPictures, EveryFrameShowsTwoDifferentPictures) {
  const QSize size(200, 126);
  for (int frame = 0; frame < kStepPictureFrames; ++frame) {
    const QImage before = StepPicture(frame, 0, size);
    const QImage after = StepPicture(frame, 1, size);
    // Both sizes are asserted first because images of different sizes compare as unequal, which
    // would satisfy the last check without the contents differing.
    ASSERT_EQ(before.size(), size) << frame;
    ASSERT_EQ(after.size(), size) << frame;
    EXPECT_GT(PaintedPixels(before), 200) << frame;
    EXPECT_GT(PaintedPixels(after), 200) << frame;
    EXPECT_NE(before, after) << frame;
  }
  EXPECT_GT(PaintedPixels(SplashPicture(QSize(400, 200))), 1000);
}

TEST(StepPictures, OutOfRangeGivesNoPicture) {
  EXPECT_TRUE(StepPicture(-1, 0, QSize(50, 50)).isNull());
  // Frames run from 0 to kStepPictureFrames - 1, so the count itself is the first number past the
  // end.
  EXPECT_TRUE(StepPicture(kStepPictureFrames, 0, QSize(50, 50)).isNull());
  EXPECT_TRUE(StepPicture(0, 2, QSize(50, 50)).isNull());
  EXPECT_TRUE(StepPicture(0, 0, QSize(0, 50)).isNull());
  EXPECT_TRUE(SplashPicture(QSize()).isNull());
}

}  // namespace
}  // namespace duvra::cadview
