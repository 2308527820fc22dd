/*
 * Carries SIGINT out of the signal handler through a non-blocking pipe: the handler only writes
 * one byte, and a notifier on the read end sets the flag and emits interrupted from the event
 * loop.
 */
#include "interrupt_watcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vexila {

namespace {

int pipeEnds[2] = {-1, -1};
// What SIGINT did before the watcher, given back when it goes.
void (*previousHandler)(int) = SIG_DFL;

void onInterrupt(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
}

}  // namespace

InterruptWatcher::InterruptWatcher(QObject *parent) : QObject(parent) {
  // If the pipe cannot be made, no handler is installed and Ctrl-C keeps its previous effect.
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  _notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(_notifier, &QSocketNotifier::activated, this, [this] {
    char byte;
    // Empties the pipe, so presses queued before this runs give one emission.
    while (::read(pipeEnds[0], &byte, 1) > 0) {
    }
    _raised = true;
    emit interrupted();
  });
  previousHandler = std::signal(SIGINT, onInterrupt);
}

InterruptWatcher::~InterruptWatcher() {
  std::signal(SIGINT, previousHandler);
  if (pipeEnds[0] >= 0) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
  }
}

}  // namespace vexila
