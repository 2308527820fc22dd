#pragma once

#include "core/method_channel.h"

#include <string>

namespace fixtures {

// Sends a call from the application's end of `channel` and runs the event loop until its
// reply arrives.
vexila::MethodReply call(const std::string &channel, const std::string &method,
                         vexila::ChannelValue arguments = nullptr);

// The same on "morvelin/video".
vexila::MethodReply callVideo(const std::string &method, vexila::ChannelValue arguments = nullptr);

// Runs the event loop until `done` holds.
template <typename Predicate>
void runEventsUntil(Predicate done);

}  // namespace fixtures

#include <QCoreApplication>
#include <QThread>

template <typename Predicate>
void fixtures::runEventsUntil(Predicate done) {
  while (!done()) {
    QCoreApplication::processEvents();
    if (!done()) QThread::msleep(2);
  }
}
