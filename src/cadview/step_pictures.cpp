/*
 * Builds small illustrations of a sewer network and returns them as images. The constant manhole
 * and line tables are turned into entities of a temporary CAD document by Sketch, mostly through
 * DrawNetwork, Table and Profile; Render then fits a view around that document's extents and
 * paints it with Renderer. StepPicture lets Frame choose the scene from a step number and a
 * before/after number, while SplashPicture paints the coloured network below a title. Each call
 * makes its own document and renderer, so the constant tables are the only shared state. Their
 * order matters, because nodes and lines are looked up by position.
 */
#include "cadview/step_pictures.h"

#include "cad/document.h"
#include "cadview/aci_colors.h"
#include "cadview/renderer.h"
#include "cadview/view_mapping.h"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace duvra::cadview {

namespace {

// ACI colours.
constexpr int kRed = 1, kYellow = 2, kGreen = 3, kCyan = 4, kBlue = 5, kMagenta = 6, kWhite = 7,
              kGray = 8;

// A small piece of a town: a main along the south street to the outfall, a submain from the
// north, and laterals. Lines run from their upstream manhole to the downstream one.
struct Manhole {
  // Plan position in drawing units. Neighbours on the main are 40 apart, a distance that Profile
  // and the length columns of the tables repeat as literals.
  double x, y;
  // Ground level in the same unit as the depths in Profile, which subtracts them from it to get
  // the pipe inverts.
  double ground;
  const char* name;
};
// The enumerators index kManholes, so they must stay in the order of its rows. kNodes is the count
// and sizes the array; a node added without its row would still compile, with zero coordinates and
// a null name.
enum Node { O, A, B, C, D, S1, S2, L1, T1, T2, U, kNodes };
constexpr std::array<Manhole, kNodes> kManholes = {{
    {0, 0, 100.20, "1000"},
    {40, 0, 100.60, "1001"},
    {80, 0, 101.00, "1002"},
    {120, 0, 101.40, "1003"},
    {160, 0, 101.80, "1004"},
    {80, 35, 101.35, "100201"},
    {80, 70, 101.70, "100202"},
    {40, 35, 100.95, "100101"},
    {120, 35, 101.75, "10020101"},
    {120, 70, 102.10, "10020201"},
    {160, 35, 101.75, "100301"},
}};

// The role selects lines for labels and for the red main of the View step; the colours of
// Network::Colors::Roles come from lateralColor instead.
enum Role { kMain, kSubmain, kLateral };
struct SewerLine {
  Node up, down;
  Role role;
  int lateralColor;    // colour By Len gives it
  bool drawnReversed;  // as the engineer drew it, before Edit turned it
  const char* lateralName;
  // In thousandths of the level unit: Profile divides by 1000 before adding it to an invert.
  int diameter;
};
// The order is relied on elsewhere. The first four entries are the main from its head to the
// outfall, which Profile pairs with its own node list; ColorOf singles out indices 4 and 9; labels
// show index + 1, and the literal tables in Frame list the first five lines under the same
// numbers.
constexpr std::array<SewerLine, 10> kLines = {{
    {D, C, kMain, kRed, false, "1", 250},
    {C, B, kMain, kRed, true, "1", 300},
    {B, A, kMain, kRed, false, "1", 300},
    {A, O, kMain, kRed, true, "1", 400},
    {S2, S1, kSubmain, kYellow, false, "2", 200},
    {S1, B, kSubmain, kYellow, true, "2", 250},
    {L1, A, kLateral, kGreen, false, "101", 200},
    {T1, S1, kLateral, kCyan, true, "201", 200},
    {T2, S2, kLateral, kBlue, false, "202", 200},
    {U, C, kLateral, kMagenta, false, "301", 200},
}};

constexpr double kTextHeight = 6.0;

// The node's plan position shifted by dx and dy in drawing units, at height zero.
cad::Point3 At(Node node, double dx = 0, double dy = 0) {
  return {kManholes[node].x + dx, kManholes[node].y + dy, 0};
}

// Owns the document a scene is collected in. The helpers only append entities to its model space;
// nothing is painted until Render reads the same document.
class Sketch {
 public:
  Sketch() : document_("guide.dxf") {}

  cad::Document& document() { return document_; }

  cad::Line& line(cad::Point3 from, cad::Point3 to, int color) {
    cad::Line& line = document_.ModelSpace().AddLine(from, to);
    line.SetColor(color);
    return line;
  }
  void text(std::string_view content, cad::Point3 at, int color, double height = kTextHeight) {
    cad::Text& text = document_.ModelSpace().AddText(content, at, height);
    text.SetColor(color);
  }
  void circle(cad::Point3 at, double radius, int color) {
    document_.ModelSpace().AddCircle(at, radius).SetColor(color);
  }
  // An arrowhead at 60 % of the way from `from` to `to`, pointing to `to`.
  void arrow(cad::Point3 from, cad::Point3 to, int color) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    // Two equal points have no direction, and the division below would be by zero.
    if (length <= 0) return;
    const double ux = dx / length, uy = dy / length;
    const cad::Point3 tip{from.x + 0.6 * dx, from.y + 0.6 * dy, 0};
    // Each barb is the unit direction reversed, turned by 0.45 radians to one side and made 6
    // units long whatever the length of the line. From (0, 0) to (40, 0) the tip is (24, 0) and
    // the barbs end near (18.6, 2.6) and (18.6, -2.6).
    for (const double side : {-1.0, 1.0}) {
      const double angle = side * 0.45;
      const double bx = -(ux * std::cos(angle) - uy * std::sin(angle)) * 6;
      const double by = -(ux * std::sin(angle) + uy * std::cos(angle)) * 6;
      line(tip, {tip.x + bx, tip.y + by, 0}, color);
    }
  }
  // The box hangs down from top, since y grows upwards. Content is neither wrapped nor shortened
  // to the width, so the caller must leave room for it; empty content gives just the box.
  void cell(double left, double top, double width, double height, std::string_view content,
            int color) {
    line({left, top, 0}, {left + width, top, 0}, kGray);
    line({left + width, top, 0}, {left + width, top - height, 0}, kGray);
    line({left + width, top - height, 0}, {left, top - height, 0}, kGray);
    line({left, top - height, 0}, {left, top, 0}, kGray);
    if (!content.empty()) text(content, {left + 2, top - height + 2.5, 0}, color, 5.0);
  }

 private:
  cad::Document document_;
};

// How the network's lines are drawn in a picture.
struct Network {
  enum class Colors { Plain, Roles, Recoloured, Gray };
  // Frame and SplashPicture fill these fields by position, so reordering them changes the
  // pictures: {Roles, true, false, {}} means line colours, arrows, final directions and no labels.
  Colors colors = Colors::Plain;
  bool arrows = false;
  bool asDrawn = false;  // directions as drawn, before Edit
  // Called once for each line with its index in kLines and its midpoint; left empty, the lines get
  // no labels.
  std::function<void(Sketch&, const SewerLine&, int index, cad::Point3 middle)> label;
};

int ColorOf(const SewerLine& line, int index, Network::Colors colors) {
  switch (colors) {
    case Network::Colors::Plain: return kWhite;
    case Network::Colors::Gray: return kGray;
    case Network::Colors::Roles: return line.lateralColor;
    // Index 9 is the line from U to C, which goes from magenta to the submain's yellow; index 4 is
    // S2 to S1, which goes from yellow to green.
    case Network::Colors::Recoloured:
      // The user made the eastern lateral a submain and the submain's head a lateral.
      if (index == 9) return kYellow;
      if (index == 4) return kGreen;
      return line.lateralColor;
  }
  // Reached only by a value outside the enumerators; it gives such a line a colour instead of
  // leaving the function without a return value.
  return kWhite;
}

void DrawNetwork(Sketch& sketch, const Network& network) {
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    const SewerLine& sewer = kLines[i];
    cad::Point3 from = At(sewer.up), to = At(sewer.down);
    // kLines stores the final flow direction, so the drawn one is obtained by swapping back. C to
    // B then runs from x = 80 to x = 120 and its arrow points upstream; the midpoint passed to the
    // label stays the same.
    if (network.asDrawn && sewer.drawnReversed) std::swap(from, to);
    const int color = ColorOf(sewer, static_cast<int>(i), network.colors);
    sketch.line(from, to, color);
    if (network.arrows) sketch.arrow(from, to, color);
    // Calling an empty std::function throws, so the test is needed for scenes without labels.
    if (network.label)
      network.label(sketch, sewer, static_cast<int>(i),
                    {(from.x + to.x) / 2, (from.y + to.y) / 2, 0});
  }
  // The end block at the outfall.
  sketch.circle(At(O), 2.5, kGreen);
}

// The callback chooses the text for a manhole, which lets the same placement, 2 units right and
// up, serve names and ground levels.
void ManholeTexts(Sketch& sketch, int color, const std::function<std::string(const Manhole&)>& of) {
  for (const Manhole& manhole : kManholes)
    sketch.text(of(manhole), {manhole.x + 2, manhole.y + 2, 0}, color, 5.0);
}

// Keeps trailing zeros, so 100.6 with two decimals becomes "100.60". The result is cut at 31
// characters, far more than a level needs.
std::string Fixed(double value, int decimals) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

// The elevation codes surveyed along the streets.
void ElevationCodes(Sketch& sketch) {
  // Fixed positions and values, not derived from kManholes. The first four lie along the main,
  // each between the ground levels of the manholes beside it, such as 100.41 between 100.20 and
  // 100.60.
  const std::array<std::pair<cad::Point3, const char*>, 8> codes = {{
      {{18, -9, 0}, "100.41"},
      {{58, -9, 0}, "100.83"},
      {{98, -9, 0}, "101.22"},
      {{138, -9, 0}, "101.61"},
      {{58, 48, 0}, "101.28"},
      {{98, 52, 0}, "101.52"},
      {{138, 52, 0}, "101.95"},
      {{138, 18, 0}, "101.58"},
  }};
  for (const auto& [at, code] : codes) sketch.text(code, at, kGray, 5.0);
}

// A table of a few rows, as a workbook or a form shows it.
void Table(Sketch& sketch, const std::vector<std::vector<std::string>>& rows, double width) {
  // Row r has its top at 80 - 12r, so a sixth row spans y from 20 down to 8. The column width
  // comes from each row's own cell count, hence rows need equal counts for their columns to line
  // up.
  const double rowHeight = 12;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const double columnWidth = width / static_cast<double>(rows[r].size());
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      sketch.cell(static_cast<double>(c) * columnWidth, 80 - static_cast<double>(r) * rowHeight,
                  columnWidth, rowHeight, rows[r][c], r == 0 ? kYellow : kWhite);
  }
}

// The profile along the main: ground, pipe, manholes, names; heights ten times exaggerated.
void Profile(Sketch& sketch) {
  // Upstream to downstream, matching the first four entries of kLines: pipe i runs from nodes[i]
  // to nodes[i + 1]. The profile therefore has the head of the main on the left, while the plan
  // has it on the right.
  const std::array<Node, 5> nodes = {D, C, B, A, O};
  // Depth of the pipe invert below ground at the node of the same index. The inverts fall from
  // 100.30 at D to 97.70 at O.
  const std::array<double, 5> depth = {1.5, 1.7, 1.9, 2.2, 2.5};
  // Level 97 lies at y = 0 and one unit of level takes 20 drawing units: the invert at O, 97.70,
  // gives 14 and the ground at D, 101.80, gives 96. Lower levels would fall below the base line.
  auto y = [](double level) { return (level - 97.0) * 20.0; };
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const double x = static_cast<double>(i) * 40;
    const Manhole& manhole = kManholes[nodes[i]];
    const double invert = manhole.ground - depth[i];
    sketch.line({x, y(invert), 0}, {x, y(manhole.ground), 0}, kWhite);
    sketch.text(manhole.name, {x - 6, -4, 0}, kWhite, 5.0);
    sketch.text(Fixed(manhole.ground, 2), {x - 6, -12, 0}, kGreen, 4.5);
    // The outfall has no pipe after it, and reading nodes[i + 1] there would run past the array.
    if (i + 1 < nodes.size()) {
      const Manhole& next = kManholes[nodes[i + 1]];
      const double nextInvert = next.ground - depth[i + 1];
      // A diameter of 250 becomes 0.25 in level units, so the two red lines for the pipe's bottom
      // and top are 5 drawing units apart.
      const double diameter = kLines[i].diameter / 1000.0;
      sketch.line({x, y(manhole.ground), 0}, {x + 40, y(next.ground), 0}, kGreen);
      sketch.line({x, y(invert), 0}, {x + 40, y(nextInvert), 0}, kRed);
      sketch.line({x, y(invert + diameter), 0}, {x + 40, y(nextInvert + diameter), 0}, kRed);
      sketch.text("D=" + std::to_string(kLines[i].diameter), {x + 8, y(invert) - 10, 0}, kYellow,
                  4.5);
    }
  }
  sketch.line({0, 0, 0}, {160, 0, 0}, kGray);
}

// Adds the scene of one step to the sketch; picture 1 is the later state and any other value the
// earlier one. A frame without a case leaves the sketch empty.
void Frame(Sketch& sketch, int frame, int picture) {
  using Colors = Network::Colors;
  const bool after = picture == 1;
  switch (frame) {
    case 0:  // Start, Import
      if (!after) {
        DrawNetwork(sketch, {Colors::Plain, false, true, {}});
        sketch.text("1000", At(O, 3, -8), kGreen);
      } else {
        // Typed in by hand from the first five entries of kLines and their manholes, so a change
        // there has to be repeated here.
        Table(sketch,
              {{"Line", "Up", "Down", "Length"},
               {"1", "1004", "1003", "40"},
               {"2", "1003", "1002", "40"},
               {"3", "1002", "1001", "40"},
               {"4", "1001", "1000", "40"},
               {"5", "100202", "100201", "35"}},
              160);
      }
      return;
    case 1:  // Edit turns every line to flow toward the outfall
      // Before the step, the four lines marked drawnReversed point upstream; after it, each line
      // uses the direction stored in kLines.
      DrawNetwork(sketch, {Colors::Plain, true, !after, {}});
      return;
    case 2:  // Match: every line gets its record
      // Both branches of the conditional need a common type, so the other one names std::function
      // outright: the lambda converts to it, and the empty function means no labels.
      DrawNetwork(sketch, {Colors::Plain, true, false,
                           after ? [](Sketch& s, const SewerLine&, int index, cad::Point3 middle) {
                             s.text(std::to_string(index + 1), {middle.x + 2, middle.y + 2, 0},
                                    kYellow);
                           }
                                 : std::function<void(Sketch&, const SewerLine&, int,
                                                      cad::Point3)>()});
      return;
    case 3:  // Mhname
      DrawNetwork(sketch, {Colors::Roles, true, false, {}});
      if (after) ManholeTexts(sketch, kWhite, [](const Manhole& m) { return std::string(m.name); });
      return;
    case 4:  // By Len
      DrawNetwork(sketch, {after ? Colors::Roles : Colors::Plain, true, false, {}});
      return;
    case 5:  // Set-lateral by colour
      // Both pictures already have the changed colours; the second differs only by its labels.
      DrawNetwork(sketch,
                  {Colors::Recoloured, true, false,
                   after ? [](Sketch& s, const SewerLine& line, int, cad::Point3 middle) {
                     s.text(std::string("L") + line.lateralName, {middle.x + 2, middle.y + 2, 0},
                            kWhite, 5.0);
                   }
                         : std::function<void(Sketch&, const SewerLine&, int, cad::Point3)>()});
      return;
    case 6:  // Elv-set
      DrawNetwork(sketch, {Colors::Gray, false, false, {}});
      ElevationCodes(sketch);
      if (after) ManholeTexts(sketch, kGreen, [](const Manhole& m) { return Fixed(m.ground, 2); });
      return;
    case 7:  // Gelv: the ground levels become the lines' heights
      if (!after) {
        DrawNetwork(sketch, {Colors::Gray, false, false, {}});
        ManholeTexts(sketch, kGreen, [](const Manhole& m) { return Fixed(m.ground, 2); });
      } else {
        // An oblique view: y leans to the right by 0.3 and is shortened to 0.4, then each unit of
        // ground above 100 lifts the point by 25. S2 at (80, 70) with ground 101.70 lands at (101,
        // 70.5). All grounds in the table are above 100, so the lift is upwards.
        auto raised = [](Node n) {
          const Manhole& m = kManholes[n];
          return cad::Point3{m.x + 0.3 * m.y, 0.4 * m.y + (m.ground - 100.0) * 25.0, 0};
        };
        for (const SewerLine& line : kLines) {
          sketch.line(raised(line.up), raised(line.down), line.lateralColor);
          for (const Node n : {line.up, line.down}) {
            const Manhole& m = kManholes[n];
            // A stem from the manhole's place on the flat, slanted plan up to its raised point. A
            // manhole shared by several lines gets it once for each of them.
            sketch.line({m.x + 0.3 * m.y, 0.4 * m.y, 0}, raised(n), kGray);
          }
        }
      }
      return;
    case 8: {  // Region: the zone's area and densities go to its lines
      const std::array<cad::Point3, 4> zone = {
          {{60, 20, 0}, {175, 20, 0}, {175, 85, 0}, {60, 85, 0}}};
      DrawNetwork(sketch,
                  {Colors::Gray, false, false,
                   after ? [](Sketch& s, const SewerLine& line, int, cad::Point3 middle) {
                     const Manhole& up = kManholes[line.up];
                     // Repeats the left and bottom edges of zone and must change with them. The
                     // other two edges need no test, as no manhole lies beyond x = 160 or y = 70.
                     // The lines starting at S2, S1, T1, T2 and U pass.
                     if (up.x > 60 && up.y > 20)  // lines starting inside the zone
                       s.text("A=0.3", {middle.x + 2, middle.y + 2, 0}, kCyan, 5.0);
                   }
                         : std::function<void(Sketch&, const SewerLine&, int, cad::Point3)>()});
      // The modulo joins the last corner to the first, closing the outline.
      for (std::size_t i = 0; i < zone.size(); ++i)
        sketch.line(zone[i], zone[(i + 1) % zone.size()], kMagenta);
      sketch.text("D1=80", {140, 76, 0}, kMagenta, 5.0);
      sketch.text("D2=120", {140, 68, 0}, kMagenta, 5.0);
      return;
    }
    case 9:  // Get Data: the drawing's network as tables
      if (!after) {
        DrawNetwork(
            sketch,
            {Colors::Roles, true, false,
             [](Sketch& s, const SewerLine&, int index, cad::Point3 middle) {
               s.text(std::to_string(index + 1), {middle.x + 2, middle.y + 2, 0}, kWhite, 5.0);
             }});
      } else {
        // The rows carry the numbers shown on the plan of the earlier picture, and their levels
        // are the ground values of each line's two manholes in kManholes, again as literals.
        Table(sketch,
              {{"Line", "Length", "Gelv up", "Gelv dn"},
               {"1", "40.00", "101.80", "101.40"},
               {"2", "40.00", "101.40", "101.00"},
               {"3", "40.00", "101.00", "100.60"},
               {"4", "40.00", "100.60", "100.20"},
               {"5", "35.00", "101.70", "101.35"}},
              170);
      }
      return;
    case 10:  // Project
      if (!after) {
        Table(sketch,
              {{"Criteria", "Value"},
               {"LPCD1", "150"},
               {"LPCD2", "200"},
               {"Vmin", "0.6"},
               {"Dmin", "200"}},
              120);
      } else {
        DrawNetwork(sketch, {Colors::Roles, true, false,
                             [](Sketch& s, const SewerLine& line, int, cad::Point3 middle) {
                               if (line.role != kLateral)
                                 s.text("Pop", {middle.x + 2, middle.y + 2, 0}, kWhite, 5.0);
                             }});
      }
      return;
    case 11:  // Diameter
      if (!after) {
        // The rows cover the four diameters that occur in kLines, so each label in the second
        // picture has its row here.
        Table(sketch, {{"Dia", "Cost"}, {"200", "40"}, {"250", "52"}, {"300", "66"}, {"400", "95"}},
              100);
      } else {
        DrawNetwork(
            sketch,
            {Colors::Gray, false, false,
             [](Sketch& s, const SewerLine& line, int, cad::Point3 middle) {
               s.text(std::to_string(line.diameter), {middle.x + 2, middle.y + 2, 0}, kYellow, 5.0);
             }});
      }
      return;
    case 12:  // Solve: the design on the plan; the profile it gives
      if (!after) {
        DrawNetwork(sketch, {Colors::Roles, true, false,
                             [](Sketch& s, const SewerLine& line, int, cad::Point3 middle) {
                               s.text("D" + std::to_string(line.diameter),
                                      {middle.x + 2, middle.y + 2, 0}, kWhite, 5.0);
                             }});
      } else {
        Profile(sketch);
      }
      return;
    case 13:  // View: the main on the plan and on its profile
      if (!after) {
        // Drawn directly because no choice of Network::Colors shows the main alone in red; this
        // also leaves out the arrows and the circle at the outfall.
        for (const SewerLine& line : kLines)
          sketch.line(At(line.up), At(line.down), line.role == kMain ? kRed : kGray);
        ManholeTexts(sketch, kWhite, [](const Manhole& m) {
          // The main's manholes are those with y exactly 0. The exact comparison holds because the
          // table gives 0 as a literal and nothing computes it.
          return m.y == 0 ? std::string(m.name) : std::string();
        });
      } else {
        Profile(sketch);
      }
      return;
    default: return;
  }
}

// The drawing's extents with a margin, in the picture's shape.
cad::ViewState ViewOf(cad::Document& document) {
  const cad::Box2 box = document.Extents(document.ModelSpace());
  cad::ViewState view;
  // The lower limit of 1 keeps a drawing that is flat in one direction from giving a view with no
  // width or height.
  const double width = std::max(box.maxX - box.minX, 1.0);
  const double height = std::max(box.maxY - box.minY, 1.0);
  view.center = {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, 0};
  // The margin is shared by both sides: a width of 160 becomes 179.2, leaving 9.6 at the left and
  // right. ViewMapping::fit later reconciles this shape with that of the target area.
  view.width = width * 1.12;
  view.height = height * 1.15;
  return view;
}

// Paints the sketch into `area` of `image`.
void Render(Sketch& sketch, QImage& image, const QRect& area) {
  // The painter ends when this function returns, which lets the caller open another one on the
  // same image; a QImage accepts only one active painter at a time.
  QPainter painter(&image);
  Renderer renderer;
  const ViewMapping mapping = ViewMapping::fit(ViewOf(sketch.document()), QRectF(area));
  renderer.paint(painter, sketch.document(), sketch.document().ModelSpace(), mapping);
}

QImage Render(Sketch& sketch, QSize size) {
  // A new QImage has undefined pixels. There is no fill here because the area is the whole image
  // and the renderer paints the background itself.
  QImage image(size, QImage::Format_RGB32);
  Render(sketch, image, QRect(QPoint(0, 0), size));
  return image;
}

}  // namespace

QImage StepPicture(int frame, int picture, QSize size) {
  // Gives a null image for an unknown step, a picture other than 0 or 1, or a size without area,
  // before anything is built; callers can test it with isNull.
  if (frame < 0 || frame >= kStepPictureFrames || picture < 0 || picture > 1 || size.isEmpty())
    return {};
  Sketch sketch;
  Frame(sketch, frame, picture);
  return Render(sketch, size);
}

QImage SplashPicture(QSize size) {
  if (size.isEmpty()) return {};
  Sketch sketch;
  DrawNetwork(sketch, {Network::Colors::Roles, true, false, {}});
  // The name in the upper third, the network below it.
  QImage image(size, QImage::Format_RGB32);
  // Render covers only the part below the title band, so the band would otherwise keep undefined
  // pixels.
  image.fill(BackgroundColor());
  // Integer division, with the remainder going to the network: a height of 200 gives a band of 66,
  // a title of 44 pixels and 134 rows for the drawing.
  const int band = size.height() / 3;
  Render(sketch, image, QRect(0, band, size.width(), size.height() - band));
  QPainter painter(&image);
  QFont title(QStringLiteral("Arial"));
  title.setBold(true);
  // The minimum matters for very small sizes, where the band can be 0 and QFont does not accept a
  // pixel size of zero.
  title.setPixelSize(std::max(band * 2 / 3, 10));
  painter.setFont(title);
  painter.setPen(QColor(0, 192, 0));
  painter.drawText(QRect(0, 0, size.width(), band), Qt::AlignCenter, QStringLiteral("DUVRA"));
  return image;
}

}  // namespace duvra::cadview
