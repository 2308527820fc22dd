#pragma once

#include <QAbstractItemView>
#include <QTimer>

namespace vexila {

// The home screen's grid of project cards: columns = width / 220, held to 2…8; cards share
// the width with 14 between them and 18 between rows, in the model's order. A click opens a
// project, its "Thao tác" button, a right click, a long press or the Menu key (Shift+F10)
// asks for its actions; Enter opens the current card, the arrow keys move between cards.
// The grid spans its page from edge to edge: the cards keep `kSideRoom` on either side, where
// their shadows show whole and the scroll bar has its place, and do not move when it shows.
class ProjectGridView : public QAbstractItemView {
  Q_OBJECT

 public:
  explicit ProjectGridView(QWidget *parent = nullptr);

  static constexpr int kColumnGap = 14;
  static constexpr int kRowGap = 18;
  static constexpr int kMinCardWidth = 220;
  static constexpr int kSideRoom = 24;
  static int columnsFor(int width);
  static double cardWidthFor(int width);

  int columns() const;
  double cardWidth() const;

  QRect visualRect(const QModelIndex &index) const override;
  void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint &point) const override;
  void setModel(QAbstractItemModel *model) override;

 signals:
  void openRequested(const QModelIndex &index);
  void actionsRequested(const QModelIndex &index);

 protected:
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override { return 0; }
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex &) const override { return false; }
  void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection &selection) const override;
  void updateGeometries() override;

  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  int _cardsWidth() const;
  QRect _cardRect(int row) const;  // in content coordinates
  int _contentHeight() const;

  QTimer _longPress;
  QPersistentModelIndex _pressed;
  bool _longPressFired = false;
};

}  // namespace vexila
