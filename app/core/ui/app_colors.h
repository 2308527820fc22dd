#pragma once

#include <QColor>

namespace vexila {

// The application's palette in one brightness. Screens read it through `appColors()`; the
// Qt palette and style sheet of `buildTheme` are made from it.
struct AppColors {
  QColor bg;       // screen and app bar background
  QColor surface;  // cards, panels, dialogs, sheets
  QColor ink;      // primary: filled buttons, strong icons, snack bars
  QColor onInk;    // text and icons on ink
  QColor body;     // body text
  QColor muted;    // secondary text, hints, disabled icons
  QColor line;     // outlines, dividers, inactive tracks
  QColor icon;     // list and row icons
  QColor soft;     // quiet fills
  QColor accent;   // lime accent
  QColor danger;   // errors and destructive actions
  QColor shadow;   // soft shadows

  bool dark = false;

  static AppColors light();
  static AppColors darkPalette();
};

// The dark ink drawn on the accent in both brightnesses.
inline QColor onAccent() { return QColor(0x18, 0x18, 0x1F); }

}  // namespace vexila
