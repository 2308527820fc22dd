#include "subtitles/ui/video_feed.h"

#include <QApplication>

#include <gtest/gtest.h>

// Widgets need an application object. Test discovery runs this program without the tests'
// environment, so the offscreen platform is chosen here too.
int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  vexila::chooseVideoBackend();
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
