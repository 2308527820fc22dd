#pragma once

#include "core/ui/overlay.h"

namespace vexila {

enum class PanelKind { side, bottom };

// Where a panel lies in a window of `size`: from 900 wide a side panel on the right, 0.34 of
// the width held to 380…520, the full height less 12 on every side; below that a bottom sheet
// as wide as the window (at most 640, centred) and as high as its content needs, up to 90 %
// (see `PanelOptions`). Content taller than the panel scrolls.
struct PanelPlace {
  PanelKind kind;
  QRect rect;
};

struct PanelOptions {
  bool scrollControlled = false;  // a bottom sheet may take the full height
  double mostHeight = 0.9;        // else the part of the window's height a bottom sheet may take
};

PanelPlace panelPlace(QSize window, int contentHeight, PanelOptions options = {});
bool isWide(const QWidget *widget);

// A side panel or bottom sheet (see `panelPlace`) over a dimming barrier. The side panel
// fades in while sliding from 15 % to the right; the sheet rises from the bottom and closes
// when dragged down by its handle.
class Panel : public Overlay {
  Q_OBJECT

 public:
  Panel(QWidget *window, QWidget *content, PanelOptions options);
  PanelKind kind() const;

 protected:
  QRect cardRect() const override;
  QPointF cardOffset(double progress) const override;
  void paintCard(QPainter &painter, const QRect &card) const override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  PanelPlace _place() const;

  PanelOptions _options;
  std::optional<qreal> _dragFrom;  // where a drag of the sheet's handle began
  qreal _drag = 0;
};

// Opens `content` as a panel over the window of `context` and returns it; connect to its
// `closed` signal for the value it is closed with.
Panel *showPanel(QWidget *context, QWidget *content, PanelOptions options = {});

}  // namespace vexila
