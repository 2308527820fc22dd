/*
 * Shows the licence list. An intro counts the components, a search field filters them, and the
 * filtered groups are rebuilt whenever the query changes. Each group becomes a heading with its
 * member count, over a card of LicenseRow buttons separated by dividers. A row click pushes that
 * component's LicenseDetailPage onto the page's navigator. LicenseRow paints its own highlight,
 * elided name and chevron, and places its kind pill as a child widget on each resize.
 */
#include "core/ui/licenses_page.h"

#include "core/ui/divider.h"
#include "core/ui/house_style.h"
#include "core/ui/icons.h"
#include "core/ui/license_detail_page.h"
#include "core/ui/navigator.h"
#include "core/ui/page_header.h"
#include "core/ui/pill.h"
#include "core/ui/scrolling_column.h"
#include "core/ui/search_field.h"
#include "core/ui/soft_card.h"
#include "core/ui/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace vexila {

namespace {

constexpr int kInset = 12;  // of a row's text within its hover and focus highlight

// One component in a group's card: its name, a pill with its licence kind and a chevron.
class LicenseRow : public QAbstractButton {
 public:
  LicenseRow(const LicenseComponent &component, QWidget *parent = nullptr)
      : QAbstractButton(parent), _pill(new Pill(component.kind(), {}, {}, this)) {
    setText(component.name);
    setAccessibleName(component.name);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFont(textFont(TextRole::titleMedium));
    setMinimumHeight(52);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return QSize(300, 52); }

 protected:
  void keyPressEvent(QKeyEvent *event) override {
    // Return and Enter activate the row like a click; other keys, Space included, go to the
    // button's default handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return click();
    QAbstractButton::keyPressEvent(event);
  }
  void resizeEvent(QResizeEvent *) override {
    const QSize pill = _pill->sizeHint();
    // The pill's right edge sits 50 pixels from the row's right edge, clear of the chevron box and
    // inset, and is centred vertically. For a 300-wide row and an 80-wide pill, x is 170.
    _pill->setGeometry(width() - 50 - pill.width(), (height() - pill.height()) / 2, pill.width(), pill.height());
  }
  void paintEvent(QPaintEvent *) override {
    const AppColors &c = appColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRowHighlight(painter, *this, QRectF(rect()).adjusted(1, 2, -1, -2), 14);
    // The name area stops 62 plus the pill's width from the right edge, which is 12 pixels before
    // the pill's left edge. The name is elided to fit that width.
    const QRect name = rect().adjusted(kInset, 0, -(62 + _pill->width()), 0);
    painter.setPen(c.body);
    painter.setFont(font());
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, name.width()));
    painter.setPen(c.muted);
    painter.setFont(iconFont(18));
    // The chevron is centred in a 28-pixel box that ends `kInset` from the right edge.
    painter.drawText(QRect(width() - 28 - kInset, 0, 28, height()), Qt::AlignCenter, iconGlyph("caret-right"));
  }

 private:
  Pill *_pill;
};

}  // namespace

LicensesPage::LicensesPage(const QList<LicenseEntry> &entries, QWidget *parent)
    : Page("Giấy phép", parent),
      _components(licenseComponents(entries)),
      _search(new SearchField("Tìm thư viện, phông chữ…")) {
  QVBoxLayout *column = addScrollingColumn(this);
  column->addWidget(new PageHeader("Giấy phép"));
  auto *intro = new QLabel(QString("Vexila được xây dựng từ %1 thành phần mã nguồn mở. Cảm ơn các tác giả đã chia sẻ.")
                               .arg(_components.size()));
  intro->setWordWrap(true);
  column->addWidget(intro);
  column->addWidget(_search);
  _groups = new QVBoxLayout;
  _groups->setContentsMargins(0, 0, 0, 0);
  column->addLayout(_groups);
  column->addStretch();
  connect(_search, &QLineEdit::textChanged, this, &LicensesPage::_showGroups);
  _showGroups();
}

void LicensesPage::_showGroups() {
  // Deleting the previous result widget removes it from `_groups` along with all its rows. On the
  // first call `_shown` is null, and deleting null does nothing.
  delete _shown;
  _shown = new QWidget;
  auto *layout = new QVBoxLayout(_shown);
  layout->setContentsMargins(0, 6, 0, 0);
  layout->setSpacing(8);
  const QList<LicenseGroup> groups = licenseGroups(_components, _search->text());
  // An empty result shows only "Không tìm thấy", with spacing above it.
  if (groups.isEmpty()) {
    auto *none = new QLabel("Không tìm thấy");
    none->setAlignment(Qt::AlignCenter);
    setTextRole(none, TextRole::bodySmall);
    none->setFont(textFont(TextRole::body));
    layout->addSpacing(24);
    layout->addWidget(none);
  }
  for (const LicenseGroup &group : groups) {
    auto *heading = new QLabel(QString("%1 · %2").arg(group.heading).arg(group.members.size()));
    setTextRole(heading, TextRole::sectionHeading);
    heading->setContentsMargins(12, 10, 0, 0);
    layout->addWidget(heading);
    auto *card = new SoftCard(QMargins(10, 8, 10, 8));
    for (const LicenseComponent &component : group.members) {
      // A divider goes before every row except the first. Comparing addresses works because the
      // loop walks the list by reference.
      if (&component != &group.members.front()) card->layout()->addWidget(makeDivider());
      card->layout()->addWidget(_row(component));
    }
    layout->addWidget(card);
  }
  _groups->addWidget(_shown);
  // A child added to an already visible page stays hidden until it is shown explicitly.
  _shown->show();
}

QWidget *LicensesPage::_row(const LicenseComponent &component) {
  auto *row = new LicenseRow(component);
  // The component is captured by value, so the click handler keeps its own copy.
  connect(row, &QAbstractButton::clicked, this, [this, component] {
    // Outside a navigator the click does nothing.
    if (Navigator *navigator = navigatorOf(this)) navigator->push(new LicenseDetailPage(component));
  });
  return row;
}

}  // namespace vexila
