#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vexila {

class EditorSession;
class Panel;

// Replaces a word in every cue as one undoable change, with a live count of the places, and
// can remember the pair in the user's dictionary so that later recognitions correct it.
class ReplaceSheet : public QWidget {
  Q_OBJECT

 public:
  ReplaceSheet(EditorSession &session, const QString &dataDir, QWidget *parent = nullptr);

 private:
  void _count();
  void _replace();

  EditorSession &_session;
  QString _dataDir;
  int _matches = 0;
  QLineEdit *_find;
  QLabel *_matchCount;
  QLineEdit *_replacement;
  QCheckBox *_remember;
  QPushButton *_button;
};

Panel *openReplaceSheet(QWidget *context, EditorSession &session, const QString &dataDir);

}  // namespace vexila
