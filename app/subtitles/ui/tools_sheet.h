#pragma once

#include <QWidget>

#include <functional>

namespace vexila {

class EditorSession;
class Panel;
class ToolRow;

// What the tools hand back to the editor they are opened from.
struct EditorTools {
  QString dataDir;                      // where the user's dictionary lives
  std::function<void()> playFromStart;  // after cutting silences: seek to 0, then play
  std::function<void()> editHook;       // pause, seek to 0, then the hook-title sheet
  std::function<void()> retranscribe;   // recognise the video again
  std::function<void()> translate;      // make the English line
};

// The menu of whole-project operations. A tile or a chevron row closes the sheet with its key
// ("silence", "filler", "hook", "replace", "translate", "redo"); the "Dòng dịch" and "Pinyin"
// switches change the style in place and keep the sheet open.
class ToolsSheet : public QWidget {
  Q_OBJECT

 public:
  explicit ToolsSheet(EditorSession &session, QWidget *parent = nullptr);

 private:
  QWidget *_section(const QString &heading);
  void _closeWith(const QString &key);

  EditorSession &_session;
};

// Shows the tools over `context` and, once the sheet is closed with a key, runs its action.
Panel *openTools(QWidget *context, EditorSession &session, EditorTools tools);

}  // namespace vexila
