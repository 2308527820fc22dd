/*
 * Builds the application's look from one AppColors. buildTheme makes a palette and a style sheet
 * from the light or dark colours. applyTheme stores the colours in a function-local static that
 * appColors() returns, installs HouseStyle once, then sets the palette, the body font and the
 * sheet. textFont maps each TextRole to a size, weight and spacing; setTextRole and
 * setButtonVariant set the "role" and "variant" properties that the sheet's selectors match.
 */
#include "core/ui/theme.h"

#include "core/assets.h"
#include "core/ui/house_style.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QStyleFactory>
#include <QVariant>
#include <QWidget>

namespace vexila {

namespace {

AppColors &current() {
  // Initialised with the light palette on first use, so appColors() before applyTheme gives light
  // colours; applyTheme overwrites the object.
  static AppColors colors = AppColors::light();
  return colors;
}

// Opaque colours are written as #RRGGBB; others are written as #AARRGGBB, with alpha first.
QString hex(const QColor &color) { return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb); }

QString rgba(const QColor &color, double opacity) {
  // Takes the 0–255 channels and replaces the colour's own alpha with `opacity`.
  return QString("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(opacity);
}

QPalette paletteOf(const AppColors &c) {
  QPalette p;
  p.setColor(QPalette::Window, c.bg);
  p.setColor(QPalette::WindowText, c.body);
  p.setColor(QPalette::Base, c.surface);
  p.setColor(QPalette::AlternateBase, c.soft);
  p.setColor(QPalette::Text, c.body);
  p.setColor(QPalette::PlaceholderText, c.muted);
  p.setColor(QPalette::Button, c.surface);
  p.setColor(QPalette::ButtonText, c.ink);
  p.setColor(QPalette::Highlight, c.ink);
  p.setColor(QPalette::HighlightedText, c.onInk);
  p.setColor(QPalette::ToolTipBase, c.surface);
  p.setColor(QPalette::ToolTipText, c.body);
  p.setColor(QPalette::Link, c.ink);
  p.setColor(QPalette::Mid, c.line);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, c.muted);
  return p;
}

// Every themed control; colours come from the palette in the order of the sheet's arguments.
QString styleSheetOf(const AppColors &c) {
  // Each %name is a placeholder that the table below replaces with a colour.
  QString sheet = QStringLiteral(R"(
QWidget { color: %body; }
QMainWindow, QStackedWidget, QScrollArea, QScrollArea > QWidget > QWidget { background: %bg; }
QLabel { background: transparent; }
QLabel[role="headline"], QLabel[role="titleLarge"] { color: %ink; }
QLabel[role="bodySmall"], QLabel[role="sectionHeading"] { color: %muted; }
QLabel:disabled { color: %muted; }

QPushButton { background: %ink; color: %onInk; border: 2px solid %ink; border-radius: 24px;
  min-height: 44px; padding: 0 22px; font-size: 15px; font-weight: 700; }
QPushButton:hover { background: %inkHover; border-color: %inkHover; }
QPushButton:focus { border: 2px solid %focus; }
QPushButton:disabled { background: %line; border-color: %line; color: %muted; }
QPushButton[variant="outlined"] { background: %surface; color: %ink; border: 1.5px solid %line;
  border-radius: 22px; min-height: 40px; font-size: 14px; font-weight: 600; }
QPushButton[variant="outlined"]:hover { background: %soft; }
QPushButton[variant="outlined"]:focus, QPushButton[variant="text"]:focus { border: 2px solid %focus; }
QPushButton[variant="outlined"]:disabled { color: %muted; background: %surface; }
QPushButton[variant="text"] { background: transparent; color: %ink; border: 2px solid transparent;
  border-radius: 20px; min-height: 36px; padding: 0 14px; font-weight: 600; }
QPushButton[variant="text"]:hover { background: %soft; }
QPushButton[variant="text"]:disabled { color: %muted; }
QPushButton[variant="danger"] { background: %danger; border-color: %danger; color: #FFFFFF; }
QPushButton[variant="danger"]:focus { border-color: %focus; }
QPushButton[variant="chip"] { background: %soft; color: %body; border: 2px solid %soft; border-radius: 18px;
  min-height: 32px; padding: 0 14px; font-size: 14px; font-weight: 600; }
QPushButton[variant="chip"]:checked { background: %ink; border-color: %ink; color: %onInk; }
QPushButton[variant="chip"]:focus { border-color: %focus; }
QPushButton[variant="chip"]:disabled { color: %muted; background: %soft; border-color: %soft; }

QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox {
  background: %field; color: %body; border: 2px solid transparent; border-radius: 22px;
  padding: 12px 18px; font-size: 15px; selection-background-color: %ink; selection-color: %onInk; }
QPlainTextEdit, QTextEdit { border-radius: 18px; }
QLineEdit[glass="true"] { padding-left: 0; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus { border-color: %focus; }
QLineEdit:disabled, QComboBox:disabled { color: %muted; }
QComboBox { padding-right: 36px; }
QComboBox::drop-down { border: none; width: 36px; }
QComboBox > QLabel#chevron { color: %body; font-family: "Phosphor"; font-size: 18px; }
QComboBox > QLabel#chevron:disabled { color: %muted; }
QComboBox QAbstractItemView { background: %surface; color: %body; border: 1px solid %line;
  selection-background-color: %soft; selection-color: %body; outline: none; padding: 6px; }

QCheckBox, QRadioButton { spacing: 10px; font-size: 15px; background: transparent; }
QCheckBox:disabled, QRadioButton:disabled { color: %muted; }

QSlider { min-height: 28px; background: transparent; }
QSlider::groove:horizontal { height: 4px; background: %line; border-radius: 2px; }
QSlider::sub-page:horizontal { background: %ink; border-radius: 2px; }
QSlider::handle:horizontal { background: %ink; width: 18px; height: 18px; margin: -7px 0; border-radius: 9px; }
QSlider::handle:horizontal:focus { background: %ink; border: 3px solid %focus; width: 14px; height: 14px;
  margin: -8px 0; border-radius: 10px; }
QSlider::sub-page:horizontal:disabled, QSlider::handle:horizontal:disabled { background: %muted; }

QProgressBar { background: %soft; border: none; border-radius: 4px; max-height: 8px; min-height: 8px; }
QProgressBar::chunk { background: %ink; border-radius: 4px; }
QProgressBar::chunk:disabled { background: %muted; }

QTabBar { background: transparent; }
QTabBar::tab { background: transparent; color: %muted; padding: 10px 16px; border: none;
  border-bottom: 3px solid transparent; font-size: 15px; font-weight: 500; }
QTabBar::tab:selected { color: %ink; font-weight: 700; border-bottom-color: %ink; }
QTabBar::tab:focus { color: %ink; background: %soft; border-radius: 10px; }
QTabBar::tab:disabled { color: %line; }
QTabWidget::pane { border: none; }

QFrame[role="divider"] { background: %line; border: none; min-height: 1px; max-height: 1px; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 4px 2px; }
QScrollBar::handle:vertical { background: %line; border-radius: 3px; min-height: 32px; }
QScrollBar::handle:vertical:hover { background: %muted; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px 4px; }
QScrollBar::handle:horizontal { background: %line; border-radius: 3px; min-width: 32px; }

QToolTip { background: %ink; color: %onInk; border: none; padding: 6px 10px; font-size: 13px; }
QMenu { background: %surface; color: %body; border: 1px solid %line; padding: 6px; }
QMenu::item { padding: 8px 18px; border-radius: 10px; }
QMenu::item:selected { background: %soft; }
)");
  // Replacement is by plain substring, so %inkHover must come before %ink; otherwise %ink would
  // turn "%inkHover" into a hex value followed by "Hover".
  const std::pair<const char *, QString> colours[] = {
      {"%inkHover", hex(c.dark ? c.ink.darker(112) : c.ink.lighter(160))},
      {"%surface", hex(c.surface)},
      {"%onInk", hex(c.onInk)},
      {"%danger", hex(c.danger)},
      {"%muted", hex(c.muted)},
      {"%field", rgba(c.line, 0.6)},
      {"%focus", hex(focusRing(c))},
      {"%body", hex(c.body)},
      {"%soft", hex(c.soft)},
      {"%line", hex(c.line)},
      {"%ink", hex(c.ink)},
      {"%bg", hex(c.bg)},
  };
  // Every occurrence of each placeholder is replaced.
  for (const auto &[name, value] : colours) sheet.replace(name, value);
  return sheet;
}

}  // namespace

Theme buildTheme(bool dark) {
  const AppColors colors = dark ? AppColors::darkPalette() : AppColors::light();
  return {colors, paletteOf(colors), styleSheetOf(colors)};
}

bool registerInterfaceFonts() {
  // The lambda runs on the first call only; later calls return its first result, even if font
  // files appear afterwards.
  static const bool registered = [] {
    const QDir fonts(assetPath("fonts"));
    bool any = false;
    const QStringList files = fonts.entryList({"BeVietnamPro_*.ttf", "Phosphor.ttf"}, QDir::Files);
    // addApplicationFont returns −1 on failure, so `any` is true once at least one file loads.
    for (const QString &file : files) any |= QFontDatabase::addApplicationFont(fonts.filePath(file)) >= 0;
    return any;
  }();
  return registered;
}

void applyTheme(const Theme &theme) {
  // The colours are stored first, so anything polished or painted by the calls below already sees
  // them through appColors().
  current() = theme.colors;
  // Once a style sheet is set, the application's style is the sheet's own wrapper around ours,
  // so ours is known by its pointer: a theme change keeps it instead of re-polishing every
  // widget with a new one.
  static QPointer<HouseStyle> houseStyle;
  // The pointer is null on the first call and again if the style has been deleted;
  // QApplication::setStyle takes ownership of the new one.
  if (!houseStyle) {
    houseStyle = new HouseStyle;
    QApplication::setStyle(houseStyle);
  }
  QApplication::setPalette(theme.palette);
  QApplication::setFont(textFont(TextRole::body));
  // The style sheet is set last, after the style, palette and font it builds on.
  qApp->setStyleSheet(theme.styleSheet);
}

const AppColors &appColors() { return current(); }

QFont textFont(TextRole role) {
  struct Spec {
    int pixels;
    QFont::Weight weight;
    qreal spacing;
  };
  // Rows follow the TextRole order, from headline (28 px, extra bold, −0.6 spacing) to
  // sectionHeading (12 px, bold, +0.8); the table needs one row per enum value in that order.
  static const Spec specs[] = {
      {28, QFont::ExtraBold, -0.6}, {20, QFont::ExtraBold, -0.3}, {16, QFont::Bold, 0},   {15, QFont::Normal, 0},
      {13, QFont::Normal, 0},       {13, QFont::DemiBold, 0},     {12, QFont::Bold, 0.8},
  };
  const Spec &spec = specs[static_cast<int>(role)];
  QFont font("Be Vietnam Pro");
  font.setPixelSize(spec.pixels);
  font.setWeight(spec.weight);
  // Zero spacing leaves the font's default letter spacing untouched.
  if (spec.spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spec.spacing);
  return font;
}

void setTextRole(QWidget *widget, TextRole role) {
  // These names follow the enum order and are the values the sheet's QLabel[role=…] selectors
  // match.
  static const char *const names[] = {"headline",  "titleLarge", "titleMedium",   "body",
                                      "bodySmall", "label",      "sectionHeading"};
  widget->setFont(textFont(role));
  // A property selector is evaluated at polish time, so on a widget that is already polished a new
  // role changes its colour only after a re-polish.
  widget->setProperty("role", names[static_cast<int>(role)]);
}

QLabel *centredLabel(const QString &text, TextRole role) {
  // The label has no parent; the caller's layout or parent takes ownership.
  auto *label = new QLabel(text);
  setTextRole(label, role);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

// The value is matched by the sheet's QPushButton[variant="…"] rules.
void setButtonVariant(QWidget *button, const char *variant) { button->setProperty("variant", variant); }

}  // namespace vexila
