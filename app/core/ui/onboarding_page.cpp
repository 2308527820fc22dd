/*
 * Runs the first-run guide: three pages in a PageSlider with PageDots below them, Skip and Next on
 * the first two pages, the model actions on the third. `_follow` switches which controls are
 * visible each time the slider's page changes. `_setDevice` fills the suggestion card once with no
 * device information and again when `readDevice` delivers it; `_mainAction` uses the stored device
 * so it acts on the model the card names. Every route out ends in `_finish`, which runs once,
 * records the guide as done and pops the page if it is still on top.
 */
#include "core/ui/onboarding_page.h"

#include "core/app_services.h"
#include "core/app_settings.h"
#include "core/ui/download_confirmation.h"
#include "core/ui/icons.h"
#include "core/ui/models_page.h"
#include "core/ui/navigator.h"
#include "core/ui/page_closed.h"
#include "core/ui/page_slider.h"
#include "core/ui/soft_card.h"
#include "core/ui/theme.h"
#include "speech/model_catalogue.h"
#include "speech/model_ratings.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace vexila {

// Three dots under the pages: the current one 22 wide, the others 8, all 8 high. A change of
// page moves the wide dot over 200 ms: the old one narrows as the new one widens.
class PageDots : public QWidget {
 public:
  static constexpr int kChangeMs = 200;

  PageDots() : _change(new QVariantAnimation(this)) {
    // 22 for the wide dot, 8 for each of the two others and 8 for each of the two gaps: 54.
    setFixedSize(22 + 2 * 8 + 2 * 8, 8);
    _change->setDuration(kChangeMs);
    _change->setEasingCurve(QEasingCurve::OutCubic);
    connect(_change, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
      _position = value.toDouble();
      update();
    });
  }
  void setCurrent(int current) {
    // The same page again restarts nothing.
    if (current == _current) return;
    _current = current;
    _change->stop();
    // While hidden the wide dot jumps, so the page first shown needs no animation.
    if (!isVisible()) {
      _position = current;
      update();
      return;
    }
    // Starting from `_position` lets an interrupted change continue from where the wide dot
    // stands.
    _change->setStartValue(_position);
    _change->setEndValue(double(current));
    _change->start();
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    qreal x = 0;
    for (int i = 0; i < 3; ++i) {
      // E.g. `_position` 1.5: dots 1 and 2 get 0.5 and are 15 wide, dot 0 gets 0 and is 8; the
      // total stays 8 + 8 + 15 + 8 + 15 = 54.
      const qreal wide = std::max(0.0, 1 - std::abs(_position - i));  // 1 for the current dot
      const qreal width = 8 + 14 * wide;
      painter.setBrush(mixed(quietDot(), appColors().ink, wide));
      painter.drawRoundedRect(QRectF(x, 0, width, 8), 4, 4);
      x += width + 8;
    }
  }

 private:
  // The other dots: the muted ink, faint but still seen on both backgrounds (the line colour
  // is too close to the page's).
  static QColor quietDot() {
    QColor colour = appColors().muted;
    colour.setAlphaF(0.4);
    return colour;
  }
  static QColor mixed(const QColor &from, const QColor &to, qreal share) {
    // Linear blend of each channel: share 0 gives `from`, 1 gives `to`.
    const auto between = [share](float a, float b) { return a + (b - a) * share; };
    return QColor::fromRgbF(between(from.redF(), to.redF()), between(from.greenF(), to.greenF()),
                            between(from.blueF(), to.blueF()), between(from.alphaF(), to.alphaF()));
  }

  QVariantAnimation *_change;
  int _current = 0;
  double _position = 0;  // the current dot; between two while changing
};

namespace {

// The accent circle of 132 with a large icon.
QLabel *iconCircle(const QString &icon) {
  auto *circle = new QLabel(iconGlyph(icon));
  circle->setFixedSize(132, 132);
  circle->setAlignment(Qt::AlignCenter);
  circle->setFont(iconFont(60));
  // A radius of half the 132 side makes the label a circle.
  circle->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 66px;")
                            .arg(appColors().accent.name(), onAccent().name()));
  return circle;
}

QPushButton *textButton(const QString &text) {
  auto *button = new QPushButton(text);
  setButtonVariant(button, "text");
  return button;
}

}  // namespace

OnboardingPage::OnboardingPage(AppServices &services, QWidget *parent)
    : Page(QStringLiteral("Chào mừng"), parent),
      _services(services),
      _pages(new PageSlider),
      _dots(new PageDots),
      _skip(textButton(QStringLiteral("Bỏ qua"))),
      _next(new QPushButton(QStringLiteral("Tiếp"))),
      _main(new QPushButton),
      _other(textButton(QStringLiteral("Chọn model khác"))),
      _later(textButton(QStringLiteral("Để sau"))),
      _modelActions(new QWidget) {
  auto *frame = new QVBoxLayout(this);
  frame->setContentsMargins(24, 0, 24, 24);
  auto *column = new QWidget;
  column->setMaximumWidth(680);
  auto *centre = new QHBoxLayout;  // the column as wide as allowed, the room left shared around it
  centre->addStretch(1);
  centre->addWidget(column, 100);
  centre->addStretch(1);
  frame->addLayout(centre, 1);
  auto *layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *top = new QHBoxLayout;
  top->addStretch();
  top->addWidget(_skip);
  auto *bar = new QWidget;
  bar->setFixedHeight(56);
  bar->setLayout(top);
  layout->addWidget(bar);
  _pages->addPage(_introPage("subtitles", QStringLiteral("Phụ đề tự động,\nngay trên máy"),
                             QStringLiteral("Chọn video là có phụ đề tiếng Việt. Không cần tài khoản, không cần mạng "
                                            "khi làm, video không rời khỏi điện thoại.")));
  _pages->addPage(
      _introPage("magic-wand", QStringLiteral("Sửa nhanh, đẹp ngay"),
                 QStringLiteral("Sửa chữ và thời gian từng câu, chọn mẫu và phông chữ, karaoke từng từ, "
                                "cắt khoảng lặng, đổi khung 9:16 cho TikTok/Reels rồi xuất MP4 hoặc SRT.")));
  // The model page is index 2, which `goTo(2)` and `_follow` rely on.
  _pages->addPage(_modelPage());
  layout->addWidget(_pages, 1);
  layout->addWidget(_dots, 0, Qt::AlignHCenter);
  layout->addSpacing(18);
  _next->setMinimumHeight(56);
  _main->setMinimumHeight(56);
  layout->addWidget(_next);
  auto *actions = new QVBoxLayout(_modelActions);
  actions->setContentsMargins(0, 0, 0, 0);
  actions->addWidget(_main);
  auto *more = new QHBoxLayout;
  more->addStretch();
  more->addWidget(_other);
  more->addWidget(_later);
  more->addStretch();
  actions->addLayout(more);
  layout->addWidget(_modelActions);

  connect(_pages, &PageSlider::currentChanged, this, &OnboardingPage::_follow);
  connect(_skip, &QPushButton::clicked, this, [this] { goTo(2); });
  // Next is shown only on pages 0 and 1, so it never passes the model page.
  connect(_next, &QPushButton::clicked, this, [this] { goTo(currentPage() + 1); });
  connect(_main, &QPushButton::clicked, this, &OnboardingPage::_mainAction);
  connect(_other, &QPushButton::clicked, this, &OnboardingPage::_chooseOther);
  connect(_later, &QPushButton::clicked, this, &OnboardingPage::_finish);
  // The card gets default texts before the device is known, so it never shows empty labels.
  _setDevice(std::nullopt);
  // The card is filled again when the device information arrives; the page is the continuation's
  // context.
  readDevice().then(this, [this](const std::optional<DeviceInfo> &device) { _setDevice(device); });
  // Sets the first visibility of Skip, Next and the model actions.
  _follow();
}

QWidget *OnboardingPage::_introPage(const QString &icon, const QString &title, const QString &text) {
  auto *page = new QWidget;
  auto *layout = new QVBoxLayout(page);
  layout->setSpacing(18);
  layout->addStretch();
  layout->addWidget(iconCircle(icon), 0, Qt::AlignHCenter);
  layout->addSpacing(8);
  layout->addWidget(centredLabel(title, TextRole::headline));
  layout->addWidget(centredLabel(text, TextRole::body));
  layout->addStretch();
  return page;
}

QWidget *OnboardingPage::_modelPage() {
  QWidget *page = _introPage("download-simple", QStringLiteral("Tải model một lần"),
                             QStringLiteral("Model nhận diện giọng nói chạy ngay trên máy. Tải xong là dùng được mãi, "
                                            "không cần mạng nữa."));
  auto *card = new SoftCard(QMargins(20, 16, 20, 16));
  // Relies on SoftCard's layout being a QVBoxLayout.
  auto *column = static_cast<QVBoxLayout *>(card->layout());
  column->setSpacing(6);
  auto *head = new QHBoxLayout;
  _suggestion = new QLabel;
  setTextRole(_suggestion, TextRole::titleMedium);
  _size = new QLabel;
  _size->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 11px; padding: 3px 10px;")
                           .arg(appColors().accent.name(), onAccent().name()));
  setTextRole(_size, TextRole::label);
  head->addWidget(_suggestion, 1);
  head->addWidget(_size);
  column->addLayout(head);
  for (QLabel **label : {&_note, &_memory, &_network}) {
    *label = new QLabel;
    (*label)->setWordWrap(true);
    setTextRole(*label, TextRole::bodySmall);
    column->addWidget(*label);
  }
  auto *layout = static_cast<QVBoxLayout *>(page->layout());
  // Inserted before the trailing stretch, so the card sits under the text and above the bottom
  // space.
  layout->insertWidget(layout->count() - 1, card);
  return page;
}

int OnboardingPage::currentPage() const { return _pages->currentIndex(); }

void OnboardingPage::goTo(int page) { _pages->slideTo(page); }

QStringList OnboardingPage::suggestionTexts() const {
  // The network line comes from its accessible name, because its text is HTML with an icon glyph.
  return {_suggestion->text(), _size->text(), _note->text(), _memory->text(), _network->accessibleName()};
}

void OnboardingPage::_setDevice(const std::optional<DeviceInfo> &device) {
  _device = device;
  const ModelInfo model = suggestedModel(_services.models().catalogue(), device);
  const QString size = megabytesText(model.sizeBytes);
  _suggestion->setText(QStringLiteral("Gợi ý: ") + model.label);
  _size->setText(size);
  _note->setText(model.note);
  _memory->setText(device ? QStringLiteral("Máy có RAM ") + ramLabel(device->totalRam) + QStringLiteral(".")
                          : QStringLiteral("Chọn theo cấu hình phổ biến."));
  QString icon;
  QString network;
  // With no device information the advice is neutral and has no icon.
  if (!device) {
    network = QStringLiteral("Nên tải bằng Wi-Fi.");
  } else if (!device->online) {
    icon = "warning";
    network = QStringLiteral("Chưa có mạng. Bật Wi-Fi để tải model.");
  } else if (device->metered) {
    icon = "warning";
    network = QStringLiteral("Đang dùng dữ liệu di động. Nên chờ có Wi-Fi.");
  } else {
    icon = "check-circle";
    network = QStringLiteral("Đang có Wi-Fi, tải được ngay.");
  }
  _network->setAccessibleName(network);
  _network->setTextFormat(Qt::RichText);
  // The message is escaped because the label is rich text; the icon is a span in the icon font.
  _network->setText(icon.isEmpty() ? network.toHtmlEscaped()
                                   : QStringLiteral("<span style=\"font-family:'%1'\">%2</span>&nbsp; %3")
                                         .arg(iconFont(14).family(), iconGlyph(icon), network.toHtmlEscaped()));
  // A model already present makes the main button finish the guide instead of downloading.
  const bool present = _services.models().has(model);
  _main->setText(present ? QStringLiteral("Bắt đầu")
                         : QStringLiteral("Tải model ") + model.label + QStringLiteral(" · ") + size);
  setThemedIcon(_main, present ? "check" : "download-simple", 20, &AppColors::onInk);
}

void OnboardingPage::_follow() {
  const int page = currentPage();
  // Skip and Next leave on the model page, where the model actions take their place.
  _skip->setVisible(page < 2);
  _next->setVisible(page < 2);
  _modelActions->setVisible(page == 2);
  _dots->setCurrent(page);
}

void OnboardingPage::keyPressEvent(QKeyEvent *event) {
  // Left and Right turn the pages; other keys get Page's handling.
  if (event->key() == Qt::Key_Right) return goTo(currentPage() + 1);
  if (event->key() == Qt::Key_Left) return goTo(currentPage() - 1);
  Page::keyPressEvent(event);
}

void OnboardingPage::showEvent(QShowEvent *event) {
  Page::showEvent(event);
  // The guide itself takes the keys, so that the arrows turn its pages before Tab has moved
  // into it; no control shows a focus ring until the keyboard moves there.
  QWidget *focus = window()->focusWidget();
  // Focus moves to the guide unless it or one of its children already holds it.
  if (focus != this && !isAncestorOf(focus)) setFocus(Qt::OtherFocusReason);
}

void OnboardingPage::_mainAction() {
  // Recomputed from the stored device so it matches the model the card names.
  const ModelInfo model = suggestedModel(_services.models().catalogue(), _device);
  if (_services.models().has(model)) return _finish();
  confirmDownload(this, model).then(this, [this, model](bool go) {
    // A declined confirmation leaves the guide open.
    if (!go) return;
    // The download is started and the guide closes without waiting for it.
    _services.downloads().start(model);
    _finish();
  });
}

void OnboardingPage::_chooseOther() {
  Navigator *navigator = navigatorOf(this);
  // Outside a navigator there is nowhere to show the models page.
  if (!navigator) return;
  auto *models = new ModelsPage(_services, ModelsPage::Mode::normal);
  navigator->push(models);
  // Once the models page is gone, the guide finishes only if a preferred model was set there.
  whenGone(models).then(this, [this] {
    if (_services.models().preferred()) _finish();
  });
}

void OnboardingPage::_finish() {
  // Guards against a second run, e.g. a click on Later while a download confirmation is still
  // pending.
  if (_finished) return;
  _finished = true;
  try {
    _services.settings().setOnboarded();
  } catch (const std::exception &) {
    // The guide shows again next time; nothing else depends on the flag.
  }
  // Pops only when the guide is the top page, so another page on top is never removed; `pop` may
  // still be refused by `canLeave`.
  if (Navigator *navigator = navigatorOf(this); navigator && navigator->current() == this) navigator->pop();
}

}  // namespace vexila
