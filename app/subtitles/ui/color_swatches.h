#pragma once

#include "subtitles/subtitle_style.h"

#include <QList>
#include <QWidget>

namespace vexila {

// A row of colour circles, 30 across and 8 apart; the one equal to the current colour has a
// highlight border. Each circle is a button (Space picks it) named by its colour.
class ColorSwatches : public QWidget {
  Q_OBJECT

 public:
  explicit ColorSwatches(const QList<Argb> &colors, QWidget *parent = nullptr);
  void setCurrent(Argb color);

 signals:
  void picked(vexila::Argb color);
};

// The accessible name of a swatch: "Màu #RRGGBB", with the opacity when it is not full.
QString swatchName(Argb color);

}  // namespace vexila
