/*
 * Decides between light and dark from the settings' theme mode and, for "system", the desktop's
 * preference. It applies that theme at construction and re-decides on either object's change
 * signal. When the result flips and a visible window is set, it grabs the window before and after
 * applying the theme and lays a FadingPicture over it. The picture draws the new look under the
 * old one, fades the old one out over kChangeMs and deletes itself; themeChanged is emitted after
 * the theme is applied.
 */
#include "core/ui/theme_controller.h"

#include "core/desktop_appearance.h"
#include "core/ui/theme.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace vexila {

namespace {

// The old look fading into the new one, both as pictures over the window: an opaque layer,
// so that the widgets under it are not drawn again for every frame.
class FadingPicture : public QWidget {
 public:
  FadingPicture(QWidget *window, QPixmap before, QPixmap after)
      : QWidget(window), _before(std::move(before)), _after(std::move(after)) {
    // Clicks pass through, so the window stays usable during the fade.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt skips clearing the background because the new picture covers the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(window->rect());
    show();
    // Raised above the window's other children so the picture covers them.
    raise();
    auto *fade = new QVariantAnimation(this);
    fade->setDuration(ThemeController::kChangeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
      _opacity = v.toDouble();
      update();
    });
    // The layer deletes itself when the fade ends.
    connect(fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
    fade->start();
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.drawPixmap(0, 0, _after);
    painter.setOpacity(_opacity);
    // The old look is drawn over the new one at a falling opacity, 0.5 halfway through.
    painter.drawPixmap(0, 0, _before);
  }

 private:
  QPixmap _before, _after;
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
  // Reached only for a mode outside the three cases; it gives light.
  return false;
}

void ThemeController::_update() {
  const bool dark = _wantsDark();
  // If the result is unchanged, for example a desktop change while the mode is fixed, nothing is
  // faded or emitted.
  if (dark == _dark) return;
  _dark = dark;
  const bool fade = _window && _window->isVisible();
  // This grab must come before applyTheme to capture the old look; the grab after it captures the
  // new one.
  const QPixmap before = fade ? _window->grab() : QPixmap();
  applyTheme(buildTheme(dark));
  // The picture is a child of the window and deletes itself after the fade.
  if (fade) new FadingPicture(_window, before, _window->grab());
  emit themeChanged(dark);
}

}  // namespace vexila
