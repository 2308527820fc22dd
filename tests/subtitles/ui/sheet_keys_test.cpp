// Every sheet of the editor worked from the keyboard alone, in a roomy window and in one much
// shorter than the sheet: Tab reaches every control (of a group of choices, the chosen one)
// and scrolls it into view, Enter presses the focused button, the arrows move among choices,
// Esc closes.

#include "core/ui/dialog.h"
#include "core/ui/panel.h"
#include "sheet_test.h"
#include "subtitles/ui/cue_edit_sheet.h"
#include "subtitles/ui/fillers_sheet.h"
#include "subtitles/ui/hook_sheet.h"
#include "subtitles/ui/replace_sheet.h"
#include "subtitles/ui/silences_sheet.h"
#include "subtitles/ui/style_sheet.h"
#include "subtitles/ui/tools_sheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QScrollArea>
#include <QSet>
#include <QSignalSpy>

namespace vexila {
namespace {

using Opener = std::function<Panel *(QWidget *context, EditorSession &session, const QString &dataDir)>;

// The checkable button of `window` showing `text`, or none.
QAbstractButton *shown(QWidget *window, const QString &text) {
  for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
    if (b->isVisible() && b->text() == text) return b;
  return nullptr;
}

// A sheet, the control a key is tried on and what pressing it must have done.
struct SheetCase {
  const char *name;
  Opener open;
  QString control;
  Qt::Key key;
  std::function<bool(const EditorSession &session, QWidget *window)> pressed;
};

const SheetCase kSheets[] = {
    {"style", [](QWidget *c, EditorSession &s, const QString &dir) { return openStyleSheet(c, s, dir); }, "Lưu mẫu",
     Qt::Key_Return, [](const EditorSession &, QWidget *w) { return w->findChild<Dialog *>() != nullptr; }},
    // The tabs are one group of choices: the arrow keys move among them.
    {"cue edit", [](QWidget *c, EditorSession &s, const QString &) { return openCueEditSheet(c, s, 1, {}); }, "Tô từ",
     Qt::Key_Right, [](const EditorSession &, QWidget *w) { return shown(w, "Tách")->isChecked(); }},
    {"hook title", [](QWidget *c, EditorSession &s, const QString &) { return openHookSheet(c, s); }, "Bỏ tiêu đề",
     Qt::Key_Return, [](const EditorSession &s, QWidget *) { return !s.project().hook.has_value(); }},
    {"tools", [](QWidget *c, EditorSession &s, const QString &dir) { return openTools(c, s, {.dataDir = dir}); },
     "Xóa từ đệm", Qt::Key_Return,
     [](const EditorSession &, QWidget *w) { return w->findChild<FillersSheet *>() != nullptr; }},
    {"fillers", [](QWidget *c, EditorSession &s, const QString &) { return openFillersSheet(c, s); }, "Xóa 1 từ",
     Qt::Key_Return, [](const EditorSession &s, QWidget *) { return s.cues()[0].text == "một hai"; }},
    {"silences", [](QWidget *c, EditorSession &s, const QString &) { return openSilencesSheet(c, s, {}); },
     "Cắt và xem thử", Qt::Key_Return, [](const EditorSession &s, QWidget *) { return !s.cuts().isEmpty(); }},
    {"find and replace", [](QWidget *c, EditorSession &s, const QString &dir) { return openReplaceSheet(c, s, dir); },
     "Nhớ để tự sửa ở video sau", Qt::Key_Return,
     [](const EditorSession &, QWidget *w) { return !w->findChild<QCheckBox *>()->isChecked(); }},
};

class SheetKeysTest : public SheetTest {
 protected:
  Panel *openCase(const SheetCase &sheet, QSize size) {
    disk.project->hook = QStringLiteral("Ba mẹo nhỏ");
    disk.project->segments[0].text = QStringLiteral("ờ một hai");  // one filler for the fillers sheet
    Navigator *navigator = open(size);
    Panel *panel = sheet.open(navigator, *session, disk.data.path());
    settle();
    return panel;
  }
  static void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
  // The controls Tab must reach: those a person can see and use; of a group of exclusive
  // choices, the chosen one.
  static QSet<QWidget *> tabStops(QWidget *content) {
    QSet<QWidget *> stops;
    for (QWidget *w : content->findChildren<QWidget *>()) {
      if (w->focusPolicy() == Qt::NoFocus || !w->isEnabled() || !w->isVisibleTo(content) || w->focusProxy()) continue;
      auto *button = qobject_cast<QAbstractButton *>(w);
      if (button && button->group() && button->group()->checkedButton() != button) continue;
      if (button || (w->focusPolicy() & Qt::TabFocus)) stops.insert(w);
    }
    return stops;
  }
  // Whether the middle of `w` shows in every scrolled part that holds it.
  static bool inView(QWidget *w) {
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
      if (auto *area = qobject_cast<QScrollArea *>(up))
        if (!area->viewport()->rect().contains(w->mapTo(area->viewport(), w->rect().center()))) return false;
    return true;
  }
};

TEST_F(SheetKeysTest, TabReachesEveryControlInViewAndEscCloses) {
  for (const QSize size : {QSize(1280, 820), QSize(480, 320)}) {
    for (const SheetCase &sheet : kSheets) {
      SCOPED_TRACE(std::string(sheet.name) + " at " + std::to_string(size.width()) + "×" +
                   std::to_string(size.height()));
      Panel *panel = openCase(sheet, size);
      const QSet<QWidget *> expected = tabStops(panel->content());
      QSet<QWidget *> reached;
      for (int i = 0; i < 2 * expected.size() + 2; ++i) {
        press(Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(panel->content()->isAncestorOf(focused));
        reached.insert(focused);
        EXPECT_TRUE(inView(focused)) << focused->metaObject()->className() << " "
                                     << focused->accessibleName().toStdString() << " is out of view";
      }
      for (QWidget *missed : expected - reached) {
        const auto *b = qobject_cast<QAbstractButton *>(missed);
        ADD_FAILURE() << "Tab never reaches " << missed->metaObject()->className() << " "
                      << (b ? b->text() : missed->accessibleName()).toStdString();
      }
      QSignalSpy closed(panel, &Overlay::closed);
      press(Qt::Key_Escape);
      ASSERT_TRUE(closed.wait(1000));
      EXPECT_FALSE(closed.first().first().isValid());
    }
  }
}

TEST_F(SheetKeysTest, EnterPressesTheFocusedButtonAndArrowsMoveAmongChoices) {
  for (const SheetCase &sheet : kSheets) {
    SCOPED_TRACE(sheet.name);
    Panel *panel = openCase(sheet, {480, 320});
    QWidget *target = button(panel->content(), sheet.control);
    ASSERT_NE(target, nullptr);
    for (int i = 0; i < 80 && QApplication::focusWidget() != target; ++i) press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), target);
    press(sheet.key);
    settle();
    settle();
    EXPECT_TRUE(sheet.pressed(*session, window.get()));
  }
}

TEST_F(SheetKeysTest, TheToolsSheetTakesAtMostFourFifthsOfAShortWindow) {
  Navigator *navigator = open({480, 320});
  Panel *panel = openTools(navigator, *session, {.dataDir = disk.data.path()});
  settle();
  EXPECT_EQ(panel->kind(), PanelKind::bottom);
  // The sheet (its handle strip of 28 above the content) leaves the top fifth of the window
  // free, and what does not fit scrolls.
  EXPECT_GE(panel->content()->mapTo(window.get(), QPoint()).y() - 28, 320 / 5);
  QWidget *viewport = panel->content()->parentWidget();
  EXPECT_GT(panel->content()->height(), viewport->height());
}

}  // namespace
}  // namespace vexila
