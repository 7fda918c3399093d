#pragma once
// The table window ("Form3"): 22 header captions above the table editor, which shows one grid
// table at a time with its buttons, the overlay edit box, the Edit menu, the Function frame and
// the profile viewer. Modeless; closing it commits the cell under edit (and the whole diameter
// or lateral table) and ends the window.

#include <QAbstractTableModel>
#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "acad/acad_context.h"
#include "model/settings.h"
#include "tables/grid_editor.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QComboBox;
class QGroupBox;
class QScrollBar;

namespace duvra::tables {

// The grid's data rows and value columns; the two heading rows and the number column are the
// view's headers, so they stay in place while the table scrolls. Only visible cells are asked.
class GridTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit GridTableModel(Grid& grid, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void Reset();
  void CellChanged(std::int32_t row, std::int32_t col);

 private:
  Grid& grid_;
};

// The viewer's picture: what was drawn since the last clear, painted at the picture's scale.
class ViewerPicture : public QWidget, public ViewerSurface {
  Q_OBJECT
 public:
  ViewerPicture(ProfileViewer& viewer, QWidget* parent);
  void Clear() override;
  void Line(double x1, double y1, double x2, double y2, std::uint32_t rgb) override;
  void Text(double x, double y, const std::string& text, double degrees, int pixelHeight,
            std::uint32_t rgb) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Item {
    bool text = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string caption;
    double degrees = 0;
    int pixelHeight = 0;
    std::uint32_t rgb = 0;
  };
  QPointF Map(double x, double y) const;
  QPointF Unmap(const QPointF& pixel) const;
  ProfileViewer& viewer_;
  std::vector<Item> items_;
};

class TableWindow : public QWidget {
  Q_OBJECT
 public:
  // The window builds its own view of the session's parts; `folders` locates the settings file
  // whose column lists the editor reads.
  TableWindow(acad::AcadContext context, const model::ProgramFolders& folders,
              QWidget* parent = nullptr);
  ~TableWindow() override;

  GridEditor& editor() { return *editor_; }
  QTableView& view() { return *view_; }
  QLineEdit& editBox() { return *box_; }
  QMenu& editMenu() { return *menu_; }
  QPushButton& button(GridButton which) { return *buttons_[static_cast<std::size_t>(which)]; }
  QLabel& headerLabel(int index) { return *labels_[static_cast<std::size_t>(index)]; }
  void SetHeaderCaptions(const std::array<std::string, 22>& captions);
  void SetHeaderCaption(int index, const std::string& caption);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildButtons(QWidget* bar);
  void BuildMenu();
  void BuildFunctionFrame();
  void UpdateControls();
  void PlaceEditBox();
  void CurrentChanged(const QModelIndex& current);
  void SelectionChanged();
  void Scrolled();
  void SyncSelectionToView();
  void PopUpMenu(const QPoint& global);

  std::unique_ptr<acad::AcadContext> context_;
  std::unique_ptr<GridEditor> editor_;
  GridTableModel* model_ = nullptr;
  QTableView* view_ = nullptr;
  QLineEdit* box_ = nullptr;
  QMenu* menu_ = nullptr;
  std::array<QAction*, kMenuEntryCount> actions_{};
  std::array<QPushButton*, kGridButtonCount> buttons_{};
  std::array<QLabel*, 22> labels_{};
  QWidget* viewerPane_ = nullptr;
  ViewerPicture* picture_ = nullptr;
  QScrollBar* zoomBar_ = nullptr;
  QGroupBox* frame_ = nullptr;
  QComboBox* targetCombo_ = nullptr;
  QComboBox* operatorCombo_ = nullptr;
  QComboBox* operandCombo_ = nullptr;
  bool syncing_ = false;
};

}  // namespace duvra::tables
