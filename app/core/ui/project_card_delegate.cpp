/*
 * Paints each card of the project grid from the `ProjectCard` pointer that the model puts under
 * `CardRole`. The picture part (the thumbnail or a placeholder, a soft shadow and top and bottom
 * shades) is rendered once into a pixmap with room around it for the shadow. That pixmap is kept
 * in a cost-limited cache keyed by project, size, pixel ratio, theme and thumbnail. `paint` copies
 * the cached pixmap, then draws the hover and focus overlays, the pill or badges, the title, the
 * facts line and the actions button. `cardHeight`, `buttonTop` and `actionsButtonRect` rebuild the
 * same vertical stack that `paint` walks, so the grid can size rows and hit-test the button
 * without painting. A change to any gap or font must therefore be made in both places.
 */
#include "core/ui/project_card_delegate.h"

#include "core/project_list_model.h"
#include "core/ui/house_style.h"
#include "core/ui/icons.h"
#include "core/ui/soft_card.h"
#include "core/ui/tabular_figures.h"
#include "core/ui/theme.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace vexila {

namespace {

constexpr int kRadius = 18;
constexpr int kTitleGap = 10;
constexpr int kFactsGap = 2;
constexpr int kButtonGap = 8;
constexpr int kButtonHeight = 30;
const QString kActionsLabel = QStringLiteral("Thao tác");

// The height follows from the fixed aspect ratio, rounded to the nearest pixel. For example, a
// width of 200 gives 200 / 0.8 = 250.
int pictureHeight(int width) { return static_cast<int>(std::lround(width / ProjectCardDelegate::kPictureAspect)); }

QFont titleFont() { return textFont(TextRole::titleMedium); }
QFont factsFont() { return textFont(TextRole::bodySmall); }
QFont buttonFont() { return textFont(TextRole::label); }

// The title broken into at most two lines within `width`, the second elided.
QStringList titleLines(const QString &title, int width) {
  // Elision uses the same font as the layout, so both measure the text alike.
  const QFontMetrics metrics(titleFont());
  QTextLayout layout(title, titleFont());
  layout.beginLayout();
  QStringList lines;
  // The first line is the text as the layout broke it, trimmed. The second line takes all the
  // remaining text from its start, collapses its whitespace and elides it to the width. Anything
  // beyond two lines therefore ends in an ellipsis rather than being dropped silently.
  while (lines.size() < 2) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (lines.size() == 1) {
      lines << metrics.elidedText(title.mid(line.textStart()).simplified(), Qt::ElideRight, width);
    } else {
      lines << title.mid(line.textStart(), line.textLength()).trimmed();
    }
  }
  layout.endLayout();
  return lines;
}

int buttonTop(const QRect &card, const ProjectCard &data) {
  const int titleHeight =
      QFontMetrics(titleFont()).lineSpacing() * std::max<int>(1, titleLines(data.title, card.width()).size());
  return card.top() + pictureHeight(card.width()) + kTitleGap + titleHeight + kFactsGap +
         QFontMetrics(factsFont()).lineSpacing() + kButtonGap;
}

// The margin is added on every side of the cached pixmap, so the shadow drawn outside the rounded
// box is not cut off.
constexpr int kShadowRoom = 16;  // around the picture, for its shadow

void paintPicture(QPainter &painter, const QRect &box, const ProjectCard &data) {
  const AppColors &colors = appColors();
  // The shadow is painted before the clip is set, because it lies outside the rounded shape.
  paintSoftShadow(painter, box, kRadius, 4, 16);
  QPainterPath shape;
  shape.addRoundedRect(box, kRadius, kRadius);
  painter.save();
  painter.setClipPath(shape);
  if (!data.thumbnail.isNull()) {
    // The thumbnail covers the box and is centred, and the clip trims the overflow. For example,
    // 1920×1080 into 200×250 scales to 444×250, and about 122 px on each side are clipped.
    const QSize covered = data.thumbnail.size().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRect target(box.center() - QPoint(covered.width() / 2, covered.height() / 2), covered);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, data.thumbnail);
  } else {
    // The placeholder fill depends on the theme. The glyph is sized at 22 % of the box width.
    painter.fillRect(box, colors.dark ? colors.soft : QColor(0x2A, 0x2A, 0x33));
    painter.setFont(iconFont(box.width() * 0.22));
    painter.setPen(QColor(255, 255, 255, 150));
    painter.drawText(box, Qt::AlignCenter, iconGlyph("video-camera"));
  }
  // The shade darkens the top 28 % and the bottom 38 % and leaves the middle clear, under where
  // the pill and badges sit.
  QLinearGradient shade(box.topLeft(), box.bottomLeft());
  shade.setColorAt(0, QColor(0, 0, 0, 110));
  shade.setColorAt(0.28, QColor(0, 0, 0, 0));
  shade.setColorAt(0.62, QColor(0, 0, 0, 0));
  shade.setColorAt(1, QColor(0, 0, 0, 140));
  painter.fillRect(box, shade);
  painter.restore();
}

// The accent pill of the house (see Pill), drawn rather than made as a widget per paint.
void paintPill(QPainter &painter, const QString &text, const QPoint &at) {
  const QFont font = textFont(TextRole::label);
  const QFontMetrics metrics(font);
  // The box is the text plus 20 px wide and the line height plus 6 px tall. A radius of half the
  // height turns it into a capsule.
  const QRect box(at, QSize(metrics.horizontalAdvance(text) + 20, metrics.height() + 6));
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(appColors().accent);
  painter.drawRoundedRect(box, box.height() / 2.0, box.height() / 2.0);
  painter.setFont(font);
  painter.setPen(onAccent());
  painter.drawText(box, Qt::AlignCenter, text);
  painter.restore();
}

void paintActionsButton(QPainter &painter, const QRect &button) {
  const AppColors &colors = appColors();
  painter.save();
  painter.setPen(QPen(colors.line, 1.2));
  painter.setBrush(colors.surface);
  // The half-pixel inset keeps the 1.2 px outline inside the button rectangle.
  painter.drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), button.height() / 2.0, button.height() / 2.0);
  painter.setPen(colors.ink);
  painter.setFont(iconFont(15));
  // The icon sits in a 16 px column starting 10 px in. The label starts at 30 px and leaves 12 px
  // on the right, which matches the 44 px that `actionsButtonRect` adds to the label width.
  const QRect icon(button.left() + 10, button.top(), 16, button.height());
  painter.drawText(icon, Qt::AlignCenter, iconGlyph("dots-three"));
  painter.setFont(buttonFont());
  painter.drawText(button.adjusted(30, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, kActionsLabel);
  painter.restore();
}

}  // namespace

QPixmap ProjectCardDelegate::_picture(const ProjectCard &data, QSize size, qreal pixelRatio) const {
  // The key changes whenever anything drawn into the picture can change. That includes the
  // thumbnail's own cache key, so a new thumbnail is never served an old picture.
  const QString key = QStringLiteral("%1 %2x%3 %4 %5 %6")
                          .arg(data.project->id)
                          .arg(size.width())
                          .arg(size.height())
                          .arg(pixelRatio)
                          .arg(appColors().dark)
                          .arg(data.thumbnail.cacheKey());
  if (const QPixmap *kept = _pictures.object(key)) return *kept;  // a shared copy
  // The pixmap is allocated in device pixels, with the shadow margin added. For example, 200×250
  // at ratio 2 becomes 464×564. Its cost is 464·564·4/1024 ≈ 1022 KB, so the 64 MB budget holds
  // about 64 such cards.
  const QSize room = size + QSize(2 * kShadowRoom, 2 * kShadowRoom);
  auto *picture = new QPixmap(room * pixelRatio);
  picture->setDevicePixelRatio(pixelRatio);
  picture->fill(Qt::transparent);
  QPainter painter(picture);
  painter.setRenderHint(QPainter::Antialiasing);
  paintPicture(painter, QRect(QPoint(kShadowRoom, kShadowRoom), size), data);
  painter.end();
  // The copy is taken before `insert`, because after `insert` the cache owns the pointer and may
  // already have deleted it.
  const QPixmap drawn = *picture;
  const int kilobytes = static_cast<int>(picture->width() * picture->height() * 4 / 1024);
  _pictures.insert(key, picture, std::max(1, kilobytes));  // takes it, or drops it when too big
  return drawn;
}

int ProjectCardDelegate::cardHeight(int width) {
  // Two title lines are always reserved, plus 2 px, so every card in the grid has the same height
  // whatever its title. A one-line title only moves the button up.
  return pictureHeight(width) + kTitleGap + 2 * QFontMetrics(titleFont()).lineSpacing() + kFactsGap +
         QFontMetrics(factsFont()).lineSpacing() + kButtonGap + kButtonHeight + 2;
}

QRect ProjectCardDelegate::actionsButtonRect(const QRect &card, const ProjectCard &data) {
  const int width = QFontMetrics(buttonFont()).horizontalAdvance(kActionsLabel) + 44;
  return QRect(card.left(), buttonTop(card, data), width, kButtonHeight);
}

// `corner` picks which corner of the badge touches `anchor`. For example, with
// `Qt::BottomRightCorner` the badge's bottom-right corner lands on the anchor, so the badge grows
// up and to the left.
void paintBadge(QPainter &painter, const QString &text, const QPoint &anchor, Qt::Corner corner) {
  QFont font = textFont(TextRole::label);
  font.setPixelSize(12);
  font.setWeight(QFont::Bold);
  const QFontMetrics metrics(font);
  const QSize size(metrics.horizontalAdvance(text) + 14, metrics.height() + 6);
  const bool right = corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner;
  const bool bottom = corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner;
  const QRect box(
      QPoint(right ? anchor.x() - size.width() : anchor.x(), bottom ? anchor.y() - size.height() : anchor.y()), size);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 138));
  painter.drawRoundedRect(box, 8, 8);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(box, Qt::AlignCenter, text);
  painter.restore();
}

void ProjectCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
  const auto *data = index.data(ProjectListModel::CardRole).value<const ProjectCard *>();
  // A row without card data is left blank.
  if (!data) return;
  const AppColors &colors = appColors();
  const QRect card = option.rect;
  const QRect picture(card.topLeft(), QSize(card.width(), pictureHeight(card.width())));
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The pixmap is drawn shifted by the shadow margin, so that the picture inside it lands exactly
  // on `picture`.
  painter->drawPixmap(picture.topLeft() - QPoint(kShadowRoom, kShadowRoom),
                      _picture(*data, picture.size(), painter->device()->devicePixelRatio()));
  // Hover adds a faint white wash over the picture. Focus draws a 3 px ring just outside it.
  if (option.state & QStyle::State_MouseOver) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 255, 255, 22));
    painter->drawRoundedRect(picture, kRadius, kRadius);
  }
  if (option.state & QStyle::State_HasFocus) {
    painter->setPen(QPen(focusRing(colors), 3));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(picture).adjusted(-2.5, -2.5, 2.5, 2.5), kRadius + 2, kRadius + 2);
  }
  const int inset = 10;
  // The pill and the "Chưa xử lý" badge share the top-left corner, and the exported pill takes
  // precedence.
  if (data->exported) {
    paintPill(*painter, QStringLiteral("Đã xuất"), picture.topLeft() + QPoint(inset, inset));
  } else if (!data->project->transcribed()) {
    paintBadge(*painter, QStringLiteral("Chưa xử lý"), picture.topLeft() + QPoint(inset, inset), Qt::TopLeftCorner);
  }
  if (!data->clock.isEmpty())
    paintBadge(*painter, data->clock, picture.bottomRight() + QPoint(-inset, -inset), Qt::BottomRightCorner);
  if (data->bilingual)
    paintBadge(*painter, QStringLiteral("Song ngữ"), picture.bottomLeft() + QPoint(inset, -inset),
               Qt::BottomLeftCorner);

  // `bottom()` is inclusive, hence the +1. This keeps `y` equal to the `buttonTop` arithmetic.
  int y = picture.bottom() + 1 + kTitleGap;
  painter->setFont(titleFont());
  painter->setPen(colors.ink);
  const int titleLine = QFontMetrics(titleFont()).lineSpacing();
  for (const QString &line : titleLines(data->title, card.width())) {
    painter->drawText(QRect(card.left(), y, card.width(), titleLine), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += titleLine;
  }
  y += kFactsGap;
  painter->setFont(factsFont());
  painter->setPen(colors.muted);
  const QFontMetrics facts(factsFont());
  drawFigures(*painter, QRect(card.left(), y, card.width(), facts.lineSpacing()), Qt::AlignLeft,
              elidedFigures(factsFont(), data->facts, card.width()));
  // The button is placed by the same function the grid uses to hit-test clicks on it.
  paintActionsButton(*painter, actionsButtonRect(card, *data));
  painter->restore();
}

QSize ProjectCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
  return QSize(option.rect.width(), cardHeight(option.rect.width()));
}

}  // namespace vexila
