#pragma once

#include <QCache>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace vexila {

struct ProjectCard;

// Paints one project card: a picture of aspect 0.8 with a shade and its pills and badges, the
// title on at most two lines, the facts line and the small "Thao tác" button. The picture
// with its shadow and shade is drawn once per card, size and theme and kept, so that scrolling
// only copies it.
class ProjectCardDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  static constexpr double kPictureAspect = 0.8;
  // The height of a card of `width`.
  static int cardHeight(int width);
  // Where the "Thao tác" button of a card lies within `card`.
  static QRect actionsButtonRect(const QRect &card, const ProjectCard &data);

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

 private:
  QPixmap _picture(const ProjectCard &data, QSize size, qreal pixelRatio) const;

  mutable QCache<QString, QPixmap> _pictures{64 * 1024};  // cost in kilobytes
};

// The text of `_badge`: small white bold figures on a rounded 54 % black box, at `anchor`
// (a corner point of the picture) grown inwards by `corner`.
void paintBadge(QPainter &painter, const QString &text, const QPoint &anchor, Qt::Corner corner);

}  // namespace vexila
