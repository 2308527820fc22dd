/*
 * Lets tests drive Qt's event loop: one helper creates a single core application for the whole
 * program, and the other runs events until a condition holds or a time limit passes.
 */
#include "event_loop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

void ensureCoreApplication() {
  // These are static because QCoreApplication keeps references to argc and argv for its whole
  // life.
  static int argc = 1;
  static char name[] = "vexila-test";
  static char *argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);  // lives as long as the test program
}

bool runEventsUntil(const std::function<bool()> &done, int limitSeconds) {
  ensureCoreApplication();
  if (done()) return true;
  const QDeadlineTimer deadline(limitSeconds * 1000);
  QEventLoop loop;
  QTimer check;
  // The condition is checked every 5 ms; the function returns done() itself, so a timeout gives
  // false.
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done() || deadline.hasExpired()) loop.quit();
  });
  check.start(5);
  loop.exec();
  return done();
}
