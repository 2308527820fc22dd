/*
 * Writes progress to stderr as the step name with a 30-cell bar and percentage, or an ellipsis
 * when the percentage is unknown, flushing each time.
 */
#include "terminal_progress.h"

#include <cstdio>
#include <unistd.h>

namespace vexila {

namespace {

QString bar(int percent) {
  constexpr int width = 30;
  const int filled = percent * width / 100;
  return "[" + QString(filled, QChar('#')) + QString(width - filled, QChar('.')) + "]";
}

void write(const QString &text) {
  std::fputs(text.toLocal8Bit().constData(), stderr);
  std::fflush(stderr);
}

}  // namespace

TerminalProgress::TerminalProgress() : _terminal(::isatty(STDERR_FILENO) == 1) {}

void TerminalProgress::show(const QString &step, int percent) {
  const bool newStep = step != _step;
  // Off a terminal a line is printed only for a new step or a new tens digit: 42 after 38 prints,
  // 45 after 42 does not.
  const bool moved = percent >= 0 && (_percent < 0 || percent / 10 != _percent / 10);
  if (!newStep && percent == _percent) return;
  if (!_terminal && !newStep && !moved) return;
  _step = step;
  _percent = percent;
  const QString line = percent >= 0 ? step + " " + bar(percent) + " " + QString::number(percent) + "%" : step + " …";
  if (_terminal) {
    // Carriage return and erase-line redraw the same line in place.
    write("\r\033[2K" + line);
    _open = true;
  } else {
    write(line + "\n");
  }
}

void TerminalProgress::finish() {
  if (_open) write("\n");
  _open = false;
  _step.clear();
  _percent = -1;
}

}  // namespace vexila
