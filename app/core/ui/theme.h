#pragma once

#include "core/ui/app_colors.h"

#include <QFont>
#include <QPalette>
#include <QString>

class QLabel;
class QWidget;

namespace vexila {

// The look of every screen: a Qt palette, an application style sheet and our painted
// indicators (check boxes, arrows, focus rings), all made from one `AppColors`.
struct Theme {
  AppColors colors;
  QPalette palette;
  QString styleSheet;
};

Theme buildTheme(bool dark);

// Registers Be Vietnam Pro and the Phosphor icon font from the assets once; false when the
// files are missing (the interface then falls back to the system font).
bool registerInterfaceFonts();

// Makes `theme` the application's look (palette, style, style sheet, font) and the colours
// `appColors()` returns. Needs a QApplication.
void applyTheme(const Theme &theme);
// The colours of the theme in use; the light palette before any theme was applied.
const AppColors &appColors();

// Text styles of the house; a widget's font and colour for its role.
enum class TextRole { headline, titleLarge, titleMedium, body, bodySmall, label, sectionHeading };
QFont textFont(TextRole role);
// Sets the font of `widget` and the role its colour comes from in the style sheet.
void setTextRole(QWidget *widget, TextRole role);
// A centred label of `role` that wraps its text, as empty states and guides show them.
QLabel *centredLabel(const QString &text, TextRole role);

// The kinds of buttons besides the filled default ("outlined", "text", "chip", "danger").
void setButtonVariant(QWidget *button, const char *variant);

}  // namespace vexila
