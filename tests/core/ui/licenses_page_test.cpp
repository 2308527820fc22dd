/*
 * Drives the licences page through its public accessors against a five-entry list in which two
 * entries share the name FFmpeg. The helpers see only visible labels and buttons, so a hidden
 * group or row counts as absent. The tests cover grouping and search, a single FFmpeg row that
 * opens a detail page with both of its texts, and Tab giving each control an accessible name.
 */
#include "core/ui/licenses_page.h"

#include "core/ui/license_detail_page.h"
#include "ui_test.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>

namespace vexila {
namespace {

// Five entries but four distinct names: the two FFmpeg entries are expected to merge into one row,
// which is why the intro says 4 and the detail page says 2.
QList<LicenseEntry> entries() {
  return {
      {{"Whisper (OpenAI)"}, "MIT License. Speech models used on device."},
      {{"whisper.cpp"}, "MIT License. Copyright (c) the ggml authors."},
      {{"Be Vietnam Pro"}, "SIL Open Font License, Version 1.1."},
      {{"FFmpeg"}, "GNU Lesser General Public License v2.1"},
      {{"FFmpeg"}, "Permission is hereby granted, free of charge"},
  };
}

// Matches exact text on visible labels only, so a label inside a hidden group fails; that is how
// the search test sees a group vanish.
bool shows(QWidget *page, const QString &text) {
  for (QLabel *label : page->findChildren<QLabel *>())
    if (label->isVisible() && label->text() == text) return true;
  return false;
}

// Matches the accessible name rather than the button text, and returns null when no visible button
// matches, so callers assert before use.
QAbstractButton *row(QWidget *page, const QString &name) {
  for (QAbstractButton *button : page->findChildren<QAbstractButton *>())
    if (button->isVisible() && button->accessibleName() == name) return button;
  return nullptr;
}

class LicensesPageTest : public UiTest {};

TEST_F(LicensesPageTest, GroupsSearchAndNothingFound) {
  Navigator *navigator = openWindow({1280, 820});
  auto *page = new LicensesPage(entries());
  navigator->push(page);
  settle();
  const QString intro = "Vexila được xây dựng từ 4 thành phần mã nguồn mở. Cảm ơn các tác giả đã chia sẻ.";
  EXPECT_TRUE(shows(page, intro));
  EXPECT_TRUE(shows(page, "MODEL & NHẬN DIỆN · 2"));
  EXPECT_TRUE(shows(page, "PHÔNG CHỮ & BIỂU TƯỢNG · 1"));
  EXPECT_TRUE(shows(page, "THƯ VIỆN · 1"));

  // Only the two whisper entries match, so their group keeps its count of 2 while the library
  // group is hidden.
  QTest::keyClicks(page->searchField(), "whisper");
  EXPECT_TRUE(shows(page, "MODEL & NHẬN DIỆN · 2"));
  EXPECT_FALSE(shows(page, "THƯ VIỆN · 1"));
  EXPECT_TRUE(shows(page, intro));  // the count stays the total

  page->searchField()->clear();
  QTest::keyClicks(page->searchField(), "zzz");
  EXPECT_TRUE(shows(page, "Không tìm thấy"));
}

TEST_F(LicensesPageTest, ARowOpensTheDetailWithEveryText) {
  Navigator *navigator = openWindow({1280, 820});
  auto *page = new LicensesPage(entries());
  navigator->push(page);
  settle();
  QAbstractButton *ffmpeg = row(page, "FFmpeg");
  ASSERT_NE(ffmpeg, nullptr);
  ffmpeg->setFocus(Qt::TabFocusReason);
  QTest::keyClick(ffmpeg, Qt::Key_Return);
  settle();
  auto *detail = qobject_cast<LicenseDetailPage *>(navigator->current());
  ASSERT_NE(detail, nullptr);
  EXPECT_TRUE(shows(detail, "2 giấy phép"));
  int texts = 0;
  for (QLabel *label : detail->findChildren<QLabel *>())
    texts += label->text().contains("GNU Lesser") || label->text().contains("Permission is hereby");
  EXPECT_EQ(texts, 2);
}

TEST_F(LicensesPageTest, TabReachesEveryControlAndEachHasItsVisibleName) {
  Navigator *navigator = openWindow({1280, 820});
  navigator->push(new LicensesPage(entries()));
  settle();
  QStringList reached;
  // Twelve presses is twice the six expected names, so focus wraps and every control reached is
  // checked; a name is recorded once.
  for (int i = 0; i < 12; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *focus = QApplication::focusWidget();
    const QString name = QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name);
    EXPECT_FALSE(name.isEmpty()) << focus->metaObject()->className();
    if (!reached.contains(name)) reached << name;
  }
  for (const char *name :
       {"Quay lại", "Tìm thư viện, phông chữ…", "Whisper (OpenAI)", "whisper.cpp", "Be Vietnam Pro", "FFmpeg"})
    EXPECT_TRUE(reached.contains(QString::fromUtf8(name))) << name;
}

}  // namespace
}  // namespace vexila
