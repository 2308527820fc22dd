#pragma once

#include "core/ui/navigator.h"
#include "core/ui/theme.h"
#include "media/morvelin_native_plugin.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vexila {

// Widget tests: the house theme on the test program's application, and a window of a chosen
// size holding a navigator, as the program's window does.
class UiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    registerInterfaceFonts();
    applyTheme(buildTheme(false));
  }

  // A shown window of `size` with a navigator; the window owns everything put in it.
  Navigator *openWindow(QSize size) {
    window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new Navigator;
    layout->addWidget(navigator);
    window->resize(size);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return navigator;
  }

  // The real media engine answers the application's channels for the rest of the test program,
  // as in the application. Made once: every registration adds an engine.
  static void useRealMediaEngine() {
    static const bool registered = (media::registerMorvelinNativePlugin(), true);
    (void)registered;
  }

  // Lets a transition or an overlay's animation finish.
  static void settle() { QTest::qWait(400); }

  std::unique_ptr<QWidget> window;
};

}  // namespace vexila
