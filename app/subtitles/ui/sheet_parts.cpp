/*
 * Builds the shared widgets of the editor's sheets with fixed margins, spacing, text roles and
 * scroll settings. Each helper returns a new widget for the caller to place, except `sheetColumn`,
 * whose layout is installed directly on the sheet. `closeWithSession` ties a sheet's lifetime to
 * its session by finding the enclosing overlay when the session is destroyed.
 */
#include "subtitles/ui/sheet_parts.h"

#include "core/ui/overlay.h"
#include "core/ui/theme.h"
#include "subtitles/editor_session.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vexila {

QVBoxLayout *sheetColumn(QWidget *sheet, const QString &name, int sidePadding) {
  sheet->setAccessibleName(name);
  auto *column = new QVBoxLayout(sheet);
  // The top margin is 20 px and the bottom 12 px; the sides come from the caller, for example 20
  // for the replace and silences sheets.
  column->setContentsMargins(sidePadding, 20, sidePadding, 12);
  column->setSpacing(12);
  return column;
}

QLabel *sheetTitle(const QString &text) {
  auto *title = new QLabel(text);
  setTextRole(title, TextRole::titleLarge);
  return title;
}

QLabel *sheetLine(const QString &text) {
  auto *line = new QLabel(text);
  line->setWordWrap(true);
  setTextRole(line, TextRole::bodySmall);
  return line;
}

QPushButton *choiceChip(const QString &text, bool checked) {
  auto *chip = new QPushButton(text);
  setButtonVariant(chip, "chip");
  chip->setCheckable(true);
  chip->setChecked(checked);
  return chip;
}

QScrollArea *sheetBand(QWidget *inner, int height, bool vertical) {
  auto *scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);  // its controls take the focus, and it follows them
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  scroll->setFixedHeight(height);
  // Makes both the scroll area and the widget inside its viewport transparent, so the band shows
  // the sheet's own colour.
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroll->setWidget(inner);
  return scroll;
}

QPushButton *wideButton(const QString &text) {
  auto *button = new QPushButton(text);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return button;
}

void closeWithSession(QWidget *sheet, EditorSession &session) {
  // The sheet is the context of this connection, so the connection is dropped if the sheet is
  // destroyed first. The walk stops at the nearest `Overlay` ancestor and schedules its deletion;
  // if there is none, nothing happens.
  QObject::connect(&session, &QObject::destroyed, sheet, [sheet] {
    for (QWidget *up = sheet->parentWidget(); up; up = up->parentWidget())
      if (auto *overlay = qobject_cast<Overlay *>(up)) return overlay->deleteLater();
  });
}

}  // namespace vexila
