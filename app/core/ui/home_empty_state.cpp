/*
 * Builds the home screen shown while there are no projects: a painted accent circle with an icon,
 * a title, a text, a row of steps and a create button, stacked in one column at most 520 wide.
 * IconCircle reads the app colours on every paint. The button's click is handled by whoever holds
 * the widget, through createButton.
 */
#include "core/ui/home_empty_state.h"

#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexila {

namespace {

// The accent circle with a large icon.
class IconCircle : public QWidget {
 public:
  IconCircle(const QString &icon, int size) : _icon(icon) { setFixedSize(size, size); }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(appColors().accent);
    painter.drawEllipse(rect());
    // The glyph scales with the circle: at 120 px it is asked for at 50.4 px, which iconFont
    // rounds to 50.
    painter.setFont(iconFont(width() * 0.42));
    painter.setPen(onAccent());
    painter.drawText(rect(), Qt::AlignCenter, iconGlyph(_icon));
  }

 private:
  QString _icon;
};

// Stretches on both sides centre the group; an arrow goes before every name but the first, so
// three names get two arrows.
QWidget *steps() {
  auto *row = new QWidget;
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addStretch();
  const QStringList names = {QStringLiteral("Chọn video"), QStringLiteral("Tự nhận diện"),
                             QStringLiteral("Sửa & xuất")};
  for (int i = 0; i < names.size(); ++i) {
    if (i > 0) {
      auto *arrow = new QLabel(iconGlyph("arrow-right"));
      arrow->setFont(iconFont(14));
      arrow->setProperty("role", "bodySmall");
      layout->addWidget(arrow);
    }
    layout->addWidget(centredLabel(names.at(i), TextRole::label));
  }
  layout->addStretch();
  return row;
}

}  // namespace

HomeEmptyState::HomeEmptyState(QWidget *parent) : QWidget(parent) {
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto *column = new QWidget;
  column->setMaximumWidth(520);
  auto *layout = new QVBoxLayout(column);
  layout->setContentsMargins(24, 0, 24, 0);
  layout->setSpacing(14);
  layout->addWidget(new IconCircle("video-camera", 120), 0, Qt::AlignHCenter);
  layout->addSpacing(6);
  layout->addWidget(centredLabel(QStringLiteral("Chưa có dự án nào"), TextRole::titleLarge));
  layout->addWidget(centredLabel(QStringLiteral("Chọn một video, phụ đề được tạo ngay trên máy: không cần mạng, video "
                                                "không rời khỏi điện thoại."),
                                 TextRole::body));
  layout->addWidget(steps());
  layout->addSpacing(10);
  _create = new QPushButton(QStringLiteral("Tạo dự án đầu tiên"));
  setThemedIcon(_create, "plus", 20, &AppColors::onInk);
  _create->setMinimumHeight(56);
  _create->setMinimumWidth(260);
  layout->addWidget(_create, 0, Qt::AlignHCenter);
  // Centred in 72 % of the height: the remaining 28 % lies below.
  outer->addStretch(36);
  auto *centre = new QHBoxLayout;  // the column as wide as allowed, the room left shared around it
  centre->addStretch(1);
  centre->addWidget(column, 100);
  centre->addStretch(1);
  outer->addLayout(centre);
  // Free height splits 36 : 64 between top and bottom. With 400 px free, 144 go above and 256
  // below, and 256 is 144 plus the 28 % share of 112, so the column sits centred in the upper 72
  // %.
  outer->addStretch(36 + 28);
}

}  // namespace vexila
