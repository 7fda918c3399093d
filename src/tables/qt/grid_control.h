#pragma once
// The table editor control ("FLEX1"): the row of buttons with the search box, the grid with its
// overlay edit box, the Edit menu, the Function frame and the profile viewer beside the grid.
// It holds its own view of the session's parts and the editor logic; the table window and the
// as-built window each carry one.

#include <QAbstractTableModel>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acad/acad_context.h"
#include "model/settings.h"
#include "tables/grid_editor.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QTableView;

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

class GridControl : public QWidget {
  Q_OBJECT
 public:
  // `folders` locates the settings file whose column lists the editor reads; none leaves the
  // lists in memory as they are.
  GridControl(acad::AcadContext context, const model::ProgramFolders* folders,
              QWidget* parent = nullptr);
  ~GridControl() override;

  GridEditor& editor() { return *editor_; }
  QTableView& view() { return *view_; }
  QLineEdit& editBox() { return *box_; }
  QLineEdit& searchBox() { return *search_; }
  QMenu& editMenu() { return *menu_; }
  QPushButton& button(GridButton which) { return *buttons_[static_cast<std::size_t>(which)]; }
  QPushButton& functionOk() { return *functionOk_; }
  QComboBox& targetList() { return *targetCombo_; }
  QComboBox& operatorList() { return *operatorCombo_; }
  QComboBox& operandList() { return *operandCombo_; }
  QWidget& viewerPane() { return *viewerPane_; }

  // The viewer's greatest height in pixels.
  void SetViewerMaxHeight(int pixels);
  // Pans the viewer back to its start (its bars too).
  void ResetViewer();

  // The captions printed above the grid by "Set EXCEL" (empty without a header).
  std::function<std::array<std::string, 22>()> headerCaptions;
  // "--": shows the output configuration; the button does nothing while this is empty.
  std::function<void()> onConfigure;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildButtons(QWidget* bar);
  void BuildMenu();
  void BuildFunctionFrame();
  void BuildView();
  void BuildViewer();
  void ConnectEditor();
  void ConnectView();
  void UpdateControls();
  void PlaceEditBox();
  void ShowCurrentCell();
  void CurrentChanged(const QModelIndex& current);
  void SelectionChanged();
  void Scrolled();
  void SyncSelectionToView();
  void PopUpMenu(const QPoint& global);
  void ApplyFunction();

  std::unique_ptr<acad::AcadContext> context_;
  std::unique_ptr<GridEditor> editor_;
  GridTableModel* model_ = nullptr;
  QTableView* view_ = nullptr;
  QLineEdit* box_ = nullptr;
  QLineEdit* search_ = nullptr;
  QMenu* menu_ = nullptr;
  std::array<QAction*, kMenuEntryCount> actions_{};
  std::array<QPushButton*, kGridButtonCount> buttons_{};
  QWidget* viewerPane_ = nullptr;
  ViewerPicture* picture_ = nullptr;
  QScrollBar* zoomBar_ = nullptr;
  QScrollBar* verticalPan_ = nullptr;
  QScrollBar* horizontalPan_ = nullptr;
  QGroupBox* frame_ = nullptr;
  QComboBox* targetCombo_ = nullptr;
  QComboBox* operatorCombo_ = nullptr;
  QComboBox* operandCombo_ = nullptr;
  QPushButton* functionOk_ = nullptr;
  bool syncing_ = false;
};

}  // namespace duvra::tables
