#pragma once

#include <QStyledItemDelegate>

#include <vector>

namespace vexila {

// Draws the rows of a CueListModel as the editor's tiles.
//
// A cue tile: its time span (and "Câu dài · nên tách" when the text wraps to more than two
// lines on the video), the text word by word with its keywords bold on a highlight, the
// pinyin and translation lines when present, and an edit button on the right. The cue being
// shown is highlighted and bold; a cue wholly inside cuts is drawn at 40 %.
// The hook tile: a "TIÊU ĐỀ" pill, its span, the title in bold and an edit button.
//
// A tile's height is measured once per width and kept until the model changes that row, so
// laying the list out again (a new height of the list, a row inserted) measures only what
// changed.
class CueTileDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit CueTileDelegate(QAbstractItemModel *model, QObject *parent = nullptr);

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

  // Where the edit button of the tile in `tile` lies.
  static QRect editButtonRect(const QRect &tile);

 private:
  // Lays the tile out in `tile` and paints it when `painter` is given; returns its height.
  int _tile(QPainter *painter, const QRect &tile, const QModelIndex &index) const;
  void _forget(int first, int last);

  mutable int _measuredWidth = 0;
  mutable std::vector<int> _heights;  // by row; 0 while not measured
};

}  // namespace vexila
