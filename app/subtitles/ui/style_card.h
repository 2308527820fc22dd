#pragma once

#include "subtitles/subtitle_style.h"

#include <QAbstractButton>
#include <QImage>

class QTimer;
class QVariantAnimation;

namespace vexila {

// "Aa Việt" drawn in `style` as the style sheet's cards preview it: on a 300 × 300 canvas at
// 2.2 times the style's size and at height 0.36, scaled into `size`.
QImage stylePreview(const SubtitleStyle &style, QSize size, qreal devicePixelRatio);

// A card of the style sheet's strip: a dark box with a preview of its style and the name
// under it. The selected card has a highlight border and a bold name (the change animates).
// A saved card carries a small mark and asks for its removal on a long press, a right click
// or the Delete key. Space and Enter choose it; the name is its accessible name.
class StyleCard : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kBoxWidth = 76;
  static constexpr int kBoxHeight = 72;
  static constexpr int kLongPressMs = 500;

  StyleCard(const QString &name, const SubtitleStyle &style, bool saved, QWidget *parent = nullptr);

  void setStyle(const SubtitleStyle &style);  // redraws the preview when the style differs
  const SubtitleStyle &style() const { return _style; }
  void setSelected(bool selected);
  bool isSelected() const { return _selected; }
  QSize sizeHint() const override;

 signals:
  void removeAsked();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;

 private:
  SubtitleStyle _style;
  bool _saved;
  bool _selected = false;
  bool _longPressed = false;
  double _selection = 0;  // 0 … 1 as the selection border comes and goes
  QImage _preview;
  QTimer *_pressTimer = nullptr;
  QVariantAnimation *_animation;
};

}  // namespace vexila

namespace vexila {

// The last card of the strip, "Lưu mẫu": a plus in an outlined box; saves the current style.
class SaveStyleCard : public QAbstractButton {
  Q_OBJECT

 public:
  explicit SaveStyleCard(QWidget *parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;
};

}  // namespace vexila
