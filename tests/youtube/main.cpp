#include <QCoreApplication>

#include <gtest/gtest.h>

// The client's child processes report through the event loop.
int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
