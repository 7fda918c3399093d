#pragma once
// The small profile viewer beside the grid: a black picture with its own pan and zoom, into
// which a host draws lines and texts in its own coordinates (x to the right, y upward) with
// colour index numbers. It keeps nothing of what was drawn: panning and zooming change only the
// mapping, and the host draws again. The window that shows it supplies the surface.

#include <cstdint>
#include <functional>
#include <string>

namespace duvra::tables {

// Where the viewer's drawing goes, in picture units (origin top left, y downward).
class ViewerSurface {
 public:
  virtual ~ViewerSurface() = default;
  // Repaints the picture: everything drawn before is gone.
  virtual void Clear() = 0;
  virtual void Line(double x1, double y1, double x2, double y2, std::uint32_t rgb) = 0;
  // Text whose first character starts at (x, y), rotated counter-clockwise by `degrees`, with a
  // character height of `pixelHeight` screen pixels.
  virtual void Text(double x, double y, const std::string& text, double degrees, int pixelHeight,
                    std::uint32_t rgb) = 0;
};

// What the grid draws its sketch with, in viewer coordinates.
class SketchTarget {
 public:
  virtual ~SketchTarget() = default;
  virtual void Refresh() = 0;
  virtual void LINEplot(double x1, double y1, double x2, double y2, int plotmode, int lcol,
                        std::string& lty) = 0;
  virtual void txtplot(double x1, double y1, int col, double l, double rot, std::string& sty,
                       std::string& txt, int mode, int s1) = 0;
};

class ProfileViewer : public SketchTarget {
 public:
  ProfileViewer();

  void SetSurface(ViewerSurface* surface) { surface_ = surface; }

  void Refresh() override;
  void LINEplot(double x1, double y1, double x2, double y2, int plotmode, int lcol,
                std::string& lty) override;
  void txtplot(double x1, double y1, int col, double l, double rot, std::string& sty,
               std::string& txt, int mode, int s1) override;
  // Prints `txt` at the picture point (x, y) (see the abbreviations in the source).
  void FontStuff(double x, double y, std::string& txt, double rot, double l, int col);
  static std::uint32_t GetRGB(int colour);

  // Pan back to the start of the plane (zoom unchanged).
  void set0();
  // Layout: the picture gets the 40 by 60 scale; Resize also sets the zoom bar to 10.
  void Resize1();
  void Resize(bool heightAbove700);

  // The zoom bar (0..100) and the two pan bars.
  int Zoom() const { return zoom_; }
  void SetZoom(int value);
  void SetHorizontalBar(int value);
  void SetVerticalBar(int value);
  // Dragging on the picture, in picture units; Click follows the release.
  void MouseDown(double x, double y);
  void MouseUp(double x, double y);
  void Click();

  double PanX() const { return panX_; }
  double PanY() const { return panY_; }
  double ScaleWidth() const { return scaleWidth_; }
  double ScaleHeight() const { return scaleHeight_; }

  // Events to the host, raised before the viewer applies the change.
  std::function<void()> onZoom;
  std::function<void()> onClick;

 private:
  ViewerSurface* surface_ = nullptr;
  double downX_ = 0.0;
  double downY_ = 0.0;
  double panX_ = 0.0;
  double panY_ = -100.0;
  double scaleWidth_ = 40.0;
  double scaleHeight_ = 60.0;
  int zoom_ = 0;
};

}  // namespace duvra::tables
