/*
 * Builds the project view shown when a video has no cues: a dimmed picture with a badge, a
 * heading, a message, a start button and a language button, centred in a scrolling column at most
 * 640 wide. Whether `error` holds a value chooses every variant text, the badge, its colour and
 * the start icon. Clicks on the two buttons are forwarded as `startRequested` and
 * `languageRequested`; `resizeEvent` keeps the picture within a share of the view's height.
 */
#include "core/ui/no_cues_view.h"

#include "core/project.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "core/ui/video_thumb.h"
#include "speech/languages.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vexila {

namespace {

// E.g. a view 600 high caps the picture at 252.
constexpr double kPictureShare = 0.42;  // of the available height
constexpr int kBadge = 64;

// A round badge with one icon, centred on the dimmed picture.
class Badge : public QWidget {
 public:
  Badge(QString icon, QColor color) : _icon(std::move(icon)), _color(std::move(color)) { setFixedSize(kBadge, kBadge); }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 235));
    // Inset by one pixel so the antialiased edge is not clipped by the widget's bounds.
    painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
    painter.setPen(_color);
    painter.setFont(iconFont(30));
    painter.drawText(rect(), Qt::AlignCenter, iconGlyph(_icon));
  }

 private:
  QString _icon;
  QColor _color;
};

}  // namespace

// Passes 0 instead of dividing by a height that is zero or negative.
NoCuesView::NoCuesView(const Project &project, const std::optional<QString> &error, QWidget *parent)
    : QWidget(parent),
      _picture(new VideoThumb(project.thumbPath(), project.height > 0 ? double(project.width) / project.height : 0, 300,
                              true)),
      _heading(new QLabel(error ? QStringLiteral("Chưa tạo được phụ đề") : QStringLiteral("Chưa có phụ đề"))),
      _text(new QLabel(error.value_or(
          QStringLiteral("Bạn đã dừng nhận diện. Video vẫn nằm trong dự án, tạo phụ đề lúc nào cũng được.")))),
      _start(new QPushButton(error ? QStringLiteral("Thử lại") : QStringLiteral("Tạo phụ đề"))),
      _language(new QPushButton("Ngôn ngữ: " + languageName(project.language) + " · Đổi")) {
  _picture->setChild(error ? new Badge("warning", appColors().danger) : new Badge("subtitles", onAccent()));
  setTextRole(_heading, TextRole::titleLarge);
  _heading->setAlignment(Qt::AlignCenter);
  setTextRole(_text, TextRole::body);
  _text->setAlignment(Qt::AlignCenter);
  _text->setWordWrap(true);
  _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Set to the text so a screen reader announces the message, which would otherwise be a plain
  // label.
  _text->setAccessibleName(_text->text());
  setThemedIcon(_start, error ? "arrow-clockwise" : "subtitles", 20, &AppColors::onInk);
  _start->setMinimumSize(200, 52);
  setButtonVariant(_language, "text");

  auto *column = new QWidget;
  auto *layout = new QVBoxLayout(column);
  layout->setContentsMargins(24, 16, 24, 24);
  layout->setSpacing(12);
  layout->addStretch();
  layout->addWidget(_picture);
  layout->addSpacing(8);
  layout->addWidget(_heading);
  layout->addWidget(_text);
  layout->addSpacing(8);
  layout->addWidget(_start, 0, Qt::AlignHCenter);
  layout->addWidget(_language, 0, Qt::AlignHCenter);
  layout->addStretch();
  column->setMaximumWidth(640);
  auto *centred = new QWidget;
  auto *row = new QHBoxLayout(centred);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(column);
  auto *scroll = new QScrollArea;
  // The centred column follows the viewport's width, and scrolls only when the view is too short.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes to the buttons
  scroll->setWidget(centred);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  connect(_start, &QPushButton::clicked, this, &NoCuesView::startRequested);
  connect(_language, &QPushButton::clicked, this, &NoCuesView::languageRequested);
}

QString NoCuesView::heading() const { return _heading->text(); }
QString NoCuesView::text() const { return _text->text(); }

void NoCuesView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // The cap is recomputed on every resize, so the picture shrinks with the window instead of
  // pushing the buttons out of view.
  _picture->setMaxHeight(static_cast<int>(height() * kPictureShare));
}

}  // namespace vexila
