/*
 * Builds the full list of gallery shots, each a name and a staging function that gets the
 * navigator and the logic objects and pushes a page, panel, dialog or toast onto the stack. The
 * common widgets, a sample panel, a dialog, a toast and the licence pages are staged here from
 * sample content. The lists of the other screens follow them. The order of the returned list is
 * the order in which main renders the shots and prints them for --list.
 */
#include "gallery.h"

#include "core/license_registry.h"
#include "core/ui/dialog.h"
#include "core/ui/license_detail_page.h"
#include "core/ui/licenses_page.h"
#include "core/ui/navigator.h"
#include "core/ui/panel.h"
#include "core/ui/switch_button.h"
#include "core/ui/theme.h"
#include "core/ui/toast.h"
#include "widgets_showcase.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexila {

namespace {

// A panel as later screens fill them: a title, a line of text, choices and two actions.
QWidget *samplePanel() {
  auto *content = new QWidget;
  content->setAccessibleName("Tạo dự án mới");
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(28, 24, 28, 24);
  column->setSpacing(14);
  auto *title = new QLabel("Tạo dự án mới");
  setTextRole(title, TextRole::titleLarge);
  column->addWidget(title);
  auto *text = new QLabel("Chọn ngôn ngữ nói trong video. Bạn có thể đổi lại trong trang dự án.");
  text->setWordWrap(true);
  setTextRole(text, TextRole::bodySmall);
  column->addWidget(text);
  auto *chips = new QHBoxLayout;
  chips->setSpacing(8);
  // Each language becomes a checkable chip; only the one equal to "Tiếng Việt" starts checked, so
  // exactly one chip shows as selected.
  for (const char *language : {"Tiếng Việt", "English", "中文", "Tự động"}) {
    auto *chip = new QPushButton(language);
    setButtonVariant(chip, "chip");
    chip->setCheckable(true);
    chip->setChecked(language == QStringLiteral("Tiếng Việt"));
    chips->addWidget(chip);
  }
  // The stretch after the chips keeps them packed to the left instead of spread over the row.
  chips->addStretch();
  column->addLayout(chips);
  auto *name = new QLineEdit;
  name->setPlaceholderText("Tên dự án");
  column->addWidget(name);
  column->addWidget(new SwitchButton("Dịch sang tiếng Anh"));
  auto *actions = new QHBoxLayout;
  // The leading stretch pushes cancel and create to the right edge.
  actions->addStretch();
  auto *cancel = new QPushButton("Hủy");
  setButtonVariant(cancel, "text");
  auto *create = new QPushButton("Tạo phụ đề");
  actions->addWidget(cancel);
  actions->addWidget(create);
  column->addSpacing(6);
  column->addLayout(actions);
  // The final stretch takes any extra height, so the rows keep their spacing at the top.
  column->addStretch();
  return content;
}

// Prefers the component named "Be Vietnam Pro"; without it, the first component; with an empty
// list, value(0) gives a default-constructed component.
LicenseComponent sampleComponent() {
  const QList<LicenseComponent> all = licenseComponents(LicenseRegistry::entries());
  for (const LicenseComponent &component : all)
    if (component.name == "Be Vietnam Pro") return component;
  return all.value(0);
}

}  // namespace

QList<GalleryShot> galleryShots() {
  QList<GalleryShot> shots = {
      {"widgets", [](GalleryContext &c) { c.navigator.push(new WidgetsShowcase); }},
      {"panel-side", [](GalleryContext &c) { showPanel(&c.navigator, samplePanel()); }},
      {"panel-bottom", [](GalleryContext &c) { showPanel(&c.navigator, samplePanel()); }},
      {"dialog",
       [](GalleryContext &c) {
         // The cancel button gets a default-constructed second field and the delete button true;
         // the third field is the button variant, as passed to setButtonVariant elsewhere.
         showDialog(&c.navigator, {"Xoá dự án?",
                                   "Dự án, phụ đề và video đã xuất của nó sẽ bị xoá khỏi máy. Không thể hoàn tác.",
                                   {{"Hủy", {}, "text"}, {"Xoá", true, "danger"}}});
       }},
      {"toast", [](GalleryContext &c) { showToast(&c.navigator, "Đã lưu video vào thư mục Video/Vexila"); }},
      {"licences", [](GalleryContext &c) { c.navigator.push(new LicensesPage(LicenseRegistry::entries())); }},
      {"licences-search-empty",
       [](GalleryContext &c) {
         auto *page = new LicensesPage(LicenseRegistry::entries());
         // The page is pushed before the search text is set, so the query is typed into a page
         // already on the stack and matches no entry.
         c.navigator.push(page);
         page->searchField()->setText("không có thư viện này");
       }},
      {"licence-detail", [](GalleryContext &c) { c.navigator.push(new LicenseDetailPage(sampleComponent())); }},
  };
  // The other screens' shots are appended in this fixed order, which is also their order in the
  // rendered set and in --list.
  shots += projectShots();
  shots += sheetsShots();
  shots += youtubeShots();
  shots += editorShots();
  shots += homeShots();
  return shots;
}

}  // namespace vexila
