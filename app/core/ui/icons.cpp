/*
 * Maps icon names to code points of the Phosphor font and draws them as text. iconGlyph turns a
 * name into a one-character string, iconFont gives the font at a pixel size, and iconImage paints
 * the glyph into a QIcon. setThemedIcon attaches one ThemedIcon helper to a button, which paints
 * its icon again from the current app colours on each palette change.
 */
#include "core/ui/icons.h"

#include "core/ui/theme.h"

#include <QAbstractButton>
#include <QDebug>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace vexila {

namespace {

// Code points of the regular Phosphor font (its style sheet's names); add names as screens
// need them.
const QHash<QString, char16_t> &codePoints() {
  // A function-local static, built once on the first call and shared after.
  static const QHash<QString, char16_t> table = {
      {"arrow-left", 0xE058},
      {"arrow-right", 0xE06C},
      {"caret-right", 0xE13A},
      {"caret-left", 0xE138},
      {"caret-down", 0xE136},
      {"caret-up", 0xE13C},
      {"x", 0xE4F6},
      {"magnifying-glass", 0xE30C},
      {"check", 0xE182},
      {"check-circle", 0xE184},
      {"warning", 0xE4E0},
      {"warning-circle", 0xE4E2},
      {"info", 0xE2CE},
      {"sun", 0xE472},
      {"moon", 0xE330},
      {"circle-half", 0xE18C},
      {"gear", 0xE270},
      {"plus", 0xE3D4},
      {"minus", 0xE32A},
      {"trash", 0xE4A6},
      {"pencil-simple", 0xE3B4},
      {"folder-open", 0xE256},
      {"folder", 0xE24A},
      {"file", 0xE230},
      {"file-video", 0xEA22},
      {"film-strip", 0xE792},
      {"video-camera", 0xE4DA},
      {"image", 0xE2CA},
      {"share-network", 0xE408},
      {"export", 0xEAF0},
      {"download-simple", 0xE20C},
      {"upload-simple", 0xE4C0},
      {"copy", 0xE1CA},
      {"clipboard", 0xE196},
      {"play", 0xE3D0},
      {"pause", 0xE39E},
      {"stop", 0xE46C},
      {"skip-back", 0xE5A4},
      {"skip-forward", 0xE5A6},
      {"speaker-high", 0xE44A},
      {"speaker-slash", 0xE45A},
      {"subtitles", 0xE1A8},
      {"text-aa", 0xE6EE},
      {"text-t", 0xE48A},
      {"translate", 0xE4A2},
      {"scissors", 0xEAE0},
      {"magic-wand", 0xE6B6},
      {"sparkle", 0xE6A2},
      {"palette", 0xE6C8},
      {"crop", 0xE1D4},
      {"arrows-out", 0xE0A2},
      {"arrows-in", 0xE09A},
      {"corners-in", 0xE1CE},
      {"frame-corners", 0xE626},
      {"clock", 0xE19A},
      {"timer", 0xE492},
      {"microphone", 0xE326},
      {"waveform", 0xE802},
      {"globe", 0xE288},
      {"youtube-logo", 0xE4FC},
      {"link", 0xE2E2},
      {"cpu", 0xE610},
      {"hard-drives", 0xE2A0},
      {"list", 0xE2F0},
      {"dots-three", 0xE1FE},
      {"dots-three-vertical", 0xE208},
      {"house", 0xE2C2},
      {"scroll", 0xEB7A},
      {"book-open", 0xE0E6},
      {"heart", 0xE2A8},
      {"star", 0xE46A},
      {"seal-check", 0xE606},
      {"lock", 0xE2FA},
      {"arrow-counter-clockwise", 0xE038},
      {"arrows-clockwise", 0xE094},
      {"eraser", 0xE21E},
      {"arrow-clockwise", 0xE036},
      {"eye", 0xE220},
      {"eye-slash", 0xE224},
      {"sliders-horizontal", 0xE434},
  };
  return table;
}

}  // namespace

QString iconGlyph(const QString &name) {
  const auto found = codePoints().constFind(name);
  // An unknown name logs a warning and yields an empty string, so any text drawn with it shows
  // nothing.
  if (found == codePoints().constEnd()) {
    qWarning() << "no icon named" << name;
    return {};
  }
  return QString(QChar(*found));
}

// Sizes are rounded, so 50.4 becomes 50; with font merging off, a code point missing from Phosphor
// draws nothing rather than a glyph from another font.
QFont iconFont(qreal pixelSize) {
  QFont font("Phosphor");
  font.setPixelSize(qRound(pixelSize));
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}

namespace {

// Paints a button's icon again when a new theme reaches it (as a palette change).
class ThemedIcon : public QObject {
 public:
  static constexpr const char *kName = "themed-icon";

  // Parented to the button, so it is deleted with it and findChild can find it by its object name.
  ThemedIcon(QAbstractButton *button, QString name, int size, QColor AppColors::*role)
      : QObject(button), _button(button), _name(std::move(name)), _size(size), _role(role) {
    setObjectName(kName);
    button->installEventFilter(this);
    paint();
  }

  // _role points to an AppColors member, so the colour is read anew from appColors() on every
  // paint.
  void paint() const { _button->setIcon(iconImage(_name, _size, appColors().*_role)); }

  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::PaletteChange) paint();
    // Returning false lets the palette change reach the button as well.
    return false;
  }

 private:
  QAbstractButton *_button;
  QString _name;
  int _size;
  QColor AppColors::*_role;
};

}  // namespace

void setThemedIcon(QAbstractButton *button, const QString &name, int size, QColor AppColors::*role) {
  // One painter per button: a later call replaces the icon it keeps up.
  delete button->findChild<QObject *>(ThemedIcon::kName, Qt::FindDirectChildrenOnly);
  new ThemedIcon(button, name, size, role);
}

QIcon iconImage(const QString &name, int size, const QColor &color) {
  // Drawn at twice the size with a device pixel ratio of 2: for size 18 the pixmap holds 36 by 36
  // pixels while the painter works in 18 by 18 logical units, so drawText takes the logical
  // rectangle.
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(color);
  painter.setFont(iconFont(size));
  painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, iconGlyph(name));
  return QIcon(pixmap);
}

}  // namespace vexila
