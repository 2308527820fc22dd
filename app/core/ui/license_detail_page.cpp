/*
 * Builds the detail page for one licence component. It shows a header, then a row of facts, then
 * one card per licence text. The facts row holds the kind as a pill, plus a count when the
 * component has two or more texts.
 */
#include "core/ui/license_detail_page.h"

#include "core/ui/page_header.h"
#include "core/ui/pill.h"
#include "core/ui/scrolling_column.h"
#include "core/ui/soft_card.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vexila {

namespace {

QLabel *licenceText(const QString &text) {
  auto *label = new QLabel;
  label->setTextFormat(Qt::RichText);
  // The text is HTML-escaped before it goes into rich text, so characters such as `<` and `&` show
  // as written. `pre-wrap` keeps the text's own line breaks and spacing while still wrapping long
  // lines.
  label->setText(QString("<div style=\"line-height:150%; white-space:pre-wrap\">%1</div>").arg(text.toHtmlEscaped()));
  label->setWordWrap(true);
  label->setFont(textFont(TextRole::bodySmall));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Strong focus lets the keyboard reach the text so that it can be selected without a mouse.
  label->setFocusPolicy(Qt::StrongFocus);
  // The accessible name holds only the first 200 characters of the licence text.
  label->setAccessibleName(text.left(200));
  return label;
}

}  // namespace

LicenseDetailPage::LicenseDetailPage(const LicenseComponent &component, QWidget *parent)
    : Page(component.name, parent) {
  QVBoxLayout *column = addScrollingColumn(this);
  column->addWidget(new PageHeader(component.name));
  auto *facts = new QHBoxLayout;
  facts->setSpacing(10);
  facts->addWidget(new Pill(component.kind()));
  // A single text gets no count, so "1 giấy phép" never appears.
  if (component.texts.size() >= 2) {
    auto *count = new QLabel(QString("%1 giấy phép").arg(component.texts.size()));
    setTextRole(count, TextRole::bodySmall);
    facts->addWidget(count);
  }
  facts->addStretch();
  column->addLayout(facts);
  for (const QString &text : component.texts) {
    auto *card = new SoftCard(QMargins(22, 20, 22, 20));
    card->layout()->addWidget(licenceText(text));
    column->addWidget(card);
  }
}

}  // namespace vexila
