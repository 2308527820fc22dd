#pragma once
// What the tests of the editor's sheets share: a window over a real project on disk, an
// editing session over it, and finding controls by the text a person sees.

#include "../../core/ui/ui_test.h"
#include "../editor_project.h"
#include "subtitles/editor_session.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>

// Failures show texts as text.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace vexila {

class SheetTest : public UiTest {
 protected:
  // A window of `size` and a session over the project (after the project was set up).
  Navigator *open(QSize size = {1280, 820}) {
    Navigator *navigator = openWindow(size);
    session = std::make_unique<EditorSession>(disk.project);
    return navigator;
  }

  // The visible button whose text or accessible name is `text`; fails the test when none.
  template <typename Button = QAbstractButton>
  static Button *button(QWidget *root, const QString &text) {
    for (Button *b : root->findChildren<Button *>())
      if (b->isVisibleTo(root) && (b->text() == text || b->accessibleName() == text)) return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }
  static bool hasButton(QWidget *root, const QString &text) {
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
      if (b->isVisibleTo(root) && (b->text() == text || b->accessibleName() == text)) return true;
    return false;
  }
  static bool showsText(QWidget *root, const QString &text) {
    for (QLabel *label : root->findChildren<QLabel *>())
      if (label->isVisibleTo(root) && label->text() == text) return true;
    return false;
  }
  // Types `text` into the focused widget key by key, Vietnamese and Chinese letters included
  // (QTest::keyClicks knows only ASCII).
  static void typeText(QWidget *widget, const QString &text) {
    for (const QChar ch : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(widget, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(widget, &release);
    }
  }
  static void click(QAbstractButton *b) {
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  }

  EditorProject disk;
  std::unique_ptr<EditorSession> session;
};

}  // namespace vexila
