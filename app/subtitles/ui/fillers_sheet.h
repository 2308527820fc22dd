#pragma once

#include "speech/cuts.h"

#include <QWidget>

class QPushButton;

namespace vexila {

class EditorSession;
class Panel;
class SwitchButton;

// Takes the filler sounds (ờ, ừm, à …) out of every cue text, and, with its switch on, cuts
// their sound out of the video too. One undoable change.
class FillersSheet : public QWidget {
  Q_OBJECT

 public:
  explicit FillersSheet(EditorSession &session, QWidget *parent = nullptr);

 private:
  void _updateButton();
  void _remove();

  EditorSession &_session;
  int _total = 0;  // filler words in the cue texts
  Cuts _ranges;    // the recognised filler words' times
  SwitchButton *_cutSound = nullptr;
  QPushButton *_button;
};

Panel *openFillersSheet(QWidget *context, EditorSession &session);

}  // namespace vexila
