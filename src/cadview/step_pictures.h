#pragma once
// The pictures of the step guide and its splash: what each step does to a small piece of a town's
// sewer network, drawn as small drawings and painted by the drawing window's renderer.

#include <QImage>
#include <QSize>

namespace duvra::cadview {

inline constexpr int kStepPictureFrames = 14;

// Picture 0 or 1 of guide frame `frame` (0..13), `size` pixels: for most steps the network before
// and after the step's command. A null image for a frame or picture out of range.
QImage StepPicture(int frame, int picture, QSize size);

// The splash of step 0: the finished network under the program's name.
QImage SplashPicture(QSize size);

}  // namespace duvra::cadview
