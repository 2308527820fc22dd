#pragma once
// The pieces the editor's sheets are built from, so that they look alike.

#include <QString>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace vexila {

class EditorSession;

// The sheet's column with its side padding; `name` is how assistive technology calls it.
QVBoxLayout *sheetColumn(QWidget *sheet, const QString &name, int sidePadding);
QLabel *sheetTitle(const QString &text);
// A grey explanatory line that wraps.
QLabel *sheetLine(const QString &text);
// A choice chip; checkable, so that it shows when it is the chosen one.
QPushButton *choiceChip(const QString &text, bool checked);
// `inner` in a band of fixed `height` on the sheet's own colour, scrolled sideways (or up and
// down when `vertical`) without scroll bars: the wheel and the keyboard's focus move it.
QScrollArea *sheetBand(QWidget *inner, int height, bool vertical = false);
// A filled button as wide as the sheet.
QPushButton *wideButton(const QString &text);

// Removes the panel that shows `sheet` at once, without a value, when the session it works on
// goes away first. (Whatever runs when a sheet closes is connected with the session as its
// context, so it never runs after the session is gone.)
void closeWithSession(QWidget *sheet, EditorSession &session);

}  // namespace vexila
