#include <QGuiApplication>

#include <gtest/gtest.h>

// Text layout and fonts need a GUI application. Test discovery runs this program without
// the tests' environment, so the offscreen platform is chosen here too.
int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
