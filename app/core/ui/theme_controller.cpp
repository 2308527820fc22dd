#include "core/ui/theme_controller.h"

#include "core/desktop_appearance.h"
#include "core/ui/theme.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace vexila {

namespace {

// The old look as a picture over the window, fading out.
class FadingPicture : public QWidget {
 public:
  FadingPicture(QWidget *window, QPixmap picture) : QWidget(window), _picture(std::move(picture)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(window->rect());
    show();
    raise();
    auto *fade = new QVariantAnimation(this);
    fade->setDuration(ThemeController::kChangeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
      _opacity = v.toDouble();
      update();
    });
    connect(fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
    fade->start();
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setOpacity(_opacity);
    painter.drawPixmap(0, 0, _picture);
  }

 private:
  QPixmap _picture;
  double _opacity = 1;
};

}  // namespace

ThemeController::ThemeController(AppSettings &settings, DesktopAppearance &desktop, QObject *parent)
    : QObject(parent), _settings(settings), _desktop(desktop) {
  _dark = _wantsDark();
  applyTheme(buildTheme(_dark));
  connect(&settings, &AppSettings::themeModeChanged, this, &ThemeController::_update);
  connect(&desktop, &DesktopAppearance::changed, this, &ThemeController::_update);
}

bool ThemeController::_wantsDark() const {
  switch (_settings.themeMode()) {
    case ThemeMode::light:
      return false;
    case ThemeMode::dark:
      return true;
    case ThemeMode::system:
      return _desktop.prefersDark();
  }
  return false;
}

void ThemeController::_update() {
  const bool dark = _wantsDark();
  if (dark == _dark) return;
  _dark = dark;
  if (_window && _window->isVisible()) new FadingPicture(_window, _window->grab());
  applyTheme(buildTheme(dark));
  emit themeChanged(dark);
}

}  // namespace vexila
