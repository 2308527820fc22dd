#pragma once

#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vexila {

class EditorSession;
class Panel;

// The hook title: a short line shown large over the first seconds of the video. Every change
// of the field or of the duration is saved at once through the session.
class HookSheet : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxLength = 60;

  explicit HookSheet(EditorSession &session, QWidget *parent = nullptr);

 private:
  void _save();
  void _remove();

  EditorSession &_session;
  QLineEdit *_field;
  QLabel *_counter;
  QButtonGroup *_durations;
  QPushButton *_removeButton;
};

// Shows the hook-title sheet in a panel over `context`.
Panel *openHookSheet(QWidget *context, EditorSession &session);

}  // namespace vexila
