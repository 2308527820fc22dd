/*
 * Paints a clickable card that summarises active model downloads: a headline listing the catalogue
 * labels being downloaded, the overall percentage and a progress bar. _follow runs once at
 * construction and again on every Downloads::changed. It shows the card only while progress has
 * entries and refreshes the text and the accessible name. Painting reads overall() each time it
 * runs.
 */
#include "core/ui/download_card.h"

#include "core/ui/house_style.h"
#include "core/ui/icons.h"
#include "core/ui/soft_card.h"
#include "core/ui/tabular_figures.h"
#include "core/ui/theme.h"
#include "speech/downloads.h"

#include <QPainter>

#include <cmath>

namespace vexila {

namespace {

// This margin is left around the card inside the widget so that the soft shadow is not clipped.
constexpr int kRoom = SoftCard::kShadowRoom;

}  // namespace

DownloadCard::DownloadCard(Downloads &downloads, QWidget *parent) : QAbstractButton(parent), _downloads(downloads) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(&downloads, &Downloads::changed, this, &DownloadCard::_follow);
  _follow();
}

QString DownloadCard::headline() const {
  QStringList labels;
  // Labels follow catalogue order, not the order in which the downloads started.
  for (const ModelInfo &model : _downloads.store().catalogue().models)
    if (_downloads.isDownloading(model)) labels << model.label;
  return QStringLiteral("Đang tải model ") + labels.join(QStringLiteral(", "));
}

QString DownloadCard::percentText() const {
  return QString::number(std::lround(_downloads.overall() * 100)) + QStringLiteral("%");
}

void DownloadCard::_follow() {
  // The card hides itself whenever progress is empty.
  setVisible(!_downloads.progress().isEmpty());
  setText(headline());
  setAccessibleName(headline() + QStringLiteral(" ") + percentText());
  update();
}

// The height is 76 pixels of card plus shadow room above and below.
QSize DownloadCard::sizeHint() const { return QSize(320, 76 + 2 * kRoom); }

void DownloadCard::paintEvent(QPaintEvent *) {
  const AppColors &colors = appColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(kRoom, kRoom, -kRoom, -kRoom);
  paintSoftShadow(painter, box, 20, 2, 12);
  painter.setPen(hasFocus() ? QPen(focusRing(colors), 2) : Qt::NoPen);
  painter.setBrush(colors.surface);
  painter.drawRoundedRect(box, 20, 20);
  const QRect inner = box.toRect().adjusted(18, 14, -18, -14);
  painter.setFont(iconFont(22));
  painter.setPen(colors.ink);
  painter.drawText(QRect(inner.left(), inner.top(), 26, 26), Qt::AlignCenter, iconGlyph("download-simple"));
  const QFont label = textFont(TextRole::label);
  const QString percent = percentText();
  // The percent box is the figures' width rounded up, plus 4 pixels. The headline gets the width
  // left after the 36-pixel icon column and is elided to fit.
  const int percentWidth = static_cast<int>(std::ceil(figuresWidth(label, percent))) + 4;
  painter.setFont(label);
  const QRect line(inner.left() + 36, inner.top(), inner.width() - 36 - percentWidth, 26);
  painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(label).elidedText(headline(), Qt::ElideRight, line.width()));
  drawFigures(painter, QRect(inner.right() - percentWidth, inner.top(), percentWidth, 26), Qt::AlignRight, percent);
  const QRectF track(inner.left(), inner.bottom() - 8, inner.width(), 8);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors.line);
  painter.drawRoundedRect(track, 4, 4);
  painter.setBrush(colors.ink);
  // The ink fill is the track width times overall(), so 0.5 fills half the track.
  painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * _downloads.overall(), 8)), 4, 4);
}

}  // namespace vexila
