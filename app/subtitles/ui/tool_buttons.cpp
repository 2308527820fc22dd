/*
 * Builds the two buttons of the tools sheet from plain child widgets inside a `QAbstractButton`:
 * `ToolTile`, a rounded tile with an icon disc, a title and a grey line, and `ToolRow`, a flat row
 * ending in a chevron or a switch. Both set their names through `nameButton` and make every child
 * widget ignore the mouse, so that presses reach the button. Each one paints only its background
 * and a focus ring, while the layout shows the content.
 */
#include "subtitles/ui/tool_buttons.h"

#include "core/ui/house_style.h"
#include "core/ui/icons.h"
#include "core/ui/switch_button.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vexila {

namespace {

// The pixmap is painted at twice the diameter with a device pixel ratio of 2, so it lays out at
// `diameter` pixels but is drawn on twice as many: a 36 px icon is painted on 72 × 72. The glyph's
// size is half the diameter.
QLabel *roundIcon(const QString &name, int diameter) {
  auto *icon = new QLabel;
  const AppColors &colors = appColors();
  QPixmap picture(diameter * 2, diameter * 2);
  picture.setDevicePixelRatio(2);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors.accent);
  painter.drawEllipse(QRectF(0, 0, diameter, diameter));
  painter.setFont(iconFont(diameter * 0.5));
  painter.setPen(onAccent());
  painter.drawText(QRectF(0, 0, diameter, diameter), Qt::AlignCenter, iconGlyph(name));
  painter.end();
  icon->setPixmap(picture);
  icon->setFixedSize(diameter, diameter);
  return icon;
}

QLabel *title(const QString &text) {
  auto *label = new QLabel(text);
  QFont bold = textFont(TextRole::body);
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

QLabel *greyLine(const QString &text) {
  auto *label = new QLabel(text);
  label->setWordWrap(true);
  setTextRole(label, TextRole::bodySmall);
  return label;
}

// The ring is drawn only while the widget has focus, inset by 1 px so that the 2 px pen stays
// inside the rect.
void paintFocus(QPainter &painter, const QWidget *widget, qreal radius) {
  if (!widget->hasFocus()) return;
  painter.setPen(QPen(focusRing(appColors()), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(widget->rect()).adjusted(1, 1, -1, -1), radius, radius);
}

// The button answers clicks and the keyboard; its labels only show.
void makeLabelsTransparent(QWidget *button) {
  // This reaches only the children that already exist, so it must run after the layout is filled.
  for (QWidget *child : button->findChildren<QWidget *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void nameButton(QAbstractButton *button, const QString &title, const QString &line) {
  button->setText(title);
  button->setAccessibleName(title);
  button->setAccessibleDescription(line);
  // `StrongFocus` lets the button take focus by both tab and click, so `paintFocus` can show the
  // ring.
  button->setFocusPolicy(Qt::StrongFocus);
  button->setCursor(Qt::PointingHandCursor);
}

}  // namespace

ToolTile::ToolTile(const QString &icon, const QString &titleText, const QString &line, QWidget *parent)
    : QAbstractButton(parent) {
  nameButton(this, titleText, line);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(6);
  column->addWidget(roundIcon(icon, 36));
  column->addWidget(title(titleText));
  QLabel *grey = greyLine(line);
  // The grey line wraps but is capped at two line spacings plus 2 px, so any longer text is cut
  // off after two lines.
  grey->setMaximumHeight(grey->fontMetrics().lineSpacing() * 2 + 2);
  column->addWidget(grey);
  column->addStretch();
  makeLabelsTransparent(this);
}

// The width hint is fixed at 160 while the horizontal policy is `Expanding`, so tiles in one row
// share its width.
QSize ToolTile::sizeHint() const { return QSize(160, layout()->sizeHint().height()); }

void ToolTile::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // A pressed tile darkens to the line colour.
  painter.setBrush(isDown() ? appColors().line : appColors().soft);
  painter.drawRoundedRect(QRectF(rect()), 20, 20);
  paintFocus(painter, this, 20);
}

ToolRow::ToolRow(const QString &icon, const QString &titleText, const QString &line, Kind kind, QWidget *parent)
    : QAbstractButton(parent) {
  nameButton(this, titleText, line);
  // Only toggle rows are checkable, so `toggled` fires only for them.
  setCheckable(kind == toggle);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(12);
  auto *iconLabel = new QLabel(iconGlyph(icon));
  iconLabel->setFont(iconFont(22));
  row->addWidget(iconLabel);
  auto *texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(title(titleText));
  if (!line.isEmpty()) texts->addWidget(greyLine(line));
  row->addLayout(texts, 1);
  if (kind == toggle) {
    _switch = new SwitchButton({});
    _switch->setCheckable(true);
    _switch->setFocusPolicy(Qt::NoFocus);
    // The switch only mirrors the row's checked state. It takes no focus, and
    // `makeLabelsTransparent` also makes it ignore the mouse, so a click toggles the row, which
    // then moves the switch.
    connect(this, &QAbstractButton::toggled, _switch, &SwitchButton::setChecked);
    row->addWidget(_switch);
  } else {
    auto *arrow = new QLabel(iconGlyph("caret-right"));
    arrow->setFont(iconFont(18));
    row->addWidget(arrow);
  }
  makeLabelsTransparent(this);
}

QSize ToolRow::sizeHint() const { return layout()->sizeHint(); }

void ToolRow::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The row paints a background only while pressed; otherwise the card behind shows through.
  if (isDown()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(appColors().soft);
    painter.drawRect(rect());
  }
  paintFocus(painter, this, 8);
}

}  // namespace vexila
