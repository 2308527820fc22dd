#pragma once

#include <QString>

namespace vexila {

// One progress line on standard error: redrawn in place on a terminal, otherwise printed
// as a new line when the step changes or the percentage moves by ten.
class TerminalProgress {
 public:
  TerminalProgress();
  // `percent` below 0: no percentage known.
  void show(const QString &step, int percent);
  // Ends the line so that later output starts on a fresh one.
  void finish();

 private:
  bool _terminal;
  QString _step;
  int _percent = -1;
  bool _open = false;
};

}  // namespace vexila
