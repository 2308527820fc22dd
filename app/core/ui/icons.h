#pragma once

#include "core/ui/app_colors.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QAbstractButton;

namespace vexila {

// Icons from the Phosphor font, by their Phosphor names ("arrow-left", "magnifying-glass").
// The font is registered with the interface fonts by `registerInterfaceFonts`.

// The glyph of a named icon as text to draw in `iconFont`; an unknown name is a
// programming error and gives an empty string (and a warning).
QString iconGlyph(const QString &name);
QFont iconFont(qreal pixelSize);
// A named icon drawn in `color` as a square icon of `size` pixels (for actions and fields).
QIcon iconImage(const QString &name, int size, const QColor &color);
// Gives `button` the named icon in the colour `role` of the theme in use, and again after
// every change of theme, so that it never keeps the colour of the theme it was made under.
void setThemedIcon(QAbstractButton *button, const QString &name, int size, QColor AppColors::*role);

}  // namespace vexila
