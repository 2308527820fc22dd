/*
 * Builds a placeholder first page in a scrolling column: the program's name, a short text and an
 * outlined button that pushes the licence list.
 */
#include "core/ui/home_placeholder_page.h"

#include "core/ui/licenses_page.h"
#include "core/ui/navigator.h"
#include "core/ui/scrolling_column.h"
#include "core/ui/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexila {

HomePlaceholderPage::HomePlaceholderPage(QWidget *parent) : Page("Vexila", parent) {
  QVBoxLayout *column = addScrollingColumn(this);
  auto *title = new QLabel("Vexila");
  setTextRole(title, TextRole::headline);
  column->addWidget(title);
  auto *text = new QLabel("Tạo phụ đề cho video ngay trên máy của bạn. Màn hình dự án sẽ có ở đây.");
  text->setWordWrap(true);
  column->addWidget(text);
  auto *licences = new QPushButton("Giấy phép");
  setButtonVariant(licences, "outlined");
  connect(licences, &QPushButton::clicked, this, [this] {
    // The navigator is looked up at click time, so the button does nothing while the page has
    // none; each click pushes a new licences page.
    if (Navigator *navigator = navigatorOf(this)) navigator->push(new LicensesPage(LicenseRegistry::entries()));
  });
  column->addWidget(licences, 0, Qt::AlignLeft);
}

}  // namespace vexila
