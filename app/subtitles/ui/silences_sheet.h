#pragma once

#include "speech/cuts.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QSlider;

namespace vexila {

class EditorSession;
class Panel;
class Pill;
class SwitchButton;

// What cutting the quiet stretches longer than `thresholdMs` would give, from the timing
// source (the recognised words, else the cues) and the cuts already made.
struct SilenceProposal {
  Cuts silences;
  Cuts cuts;          // the present cuts with the silences, normalised
  qint64 gainMs = 0;  // how much shorter the output gets
};
SilenceProposal proposeSilenceCuts(const EditorSession &session, qint64 thresholdMs, bool edges);

// Proposes cutting the quiet stretches, with a live summary of what the output would lose;
// "Cắt và xem thử" makes it one undoable change and plays the result from the start.
class SilencesSheet : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMinMs = 300, kMaxMs = 2000, kStepMs = 100, kStartMs = 600;

  SilencesSheet(EditorSession &session, std::function<void()> playFromStart, QWidget *parent = nullptr);
  const SilenceProposal &proposal() const { return _proposal; }

 private:
  void _redraw();
  void _cut();

  EditorSession &_session;
  std::function<void()> _playFromStart;
  SilenceProposal _proposal;
  Pill *_threshold;
  QSlider *_slider;
  SwitchButton *_edges;
  QLabel *_summary;
  QPushButton *_button;
};

Panel *openSilencesSheet(QWidget *context, EditorSession &session, std::function<void()> playFromStart);

}  // namespace vexila
