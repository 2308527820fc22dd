#pragma once

#include <QListView>

namespace vexila {

class EditorSession;

// The project's cues as a list to read: each row its times over its text.
class CuePreview : public QListView {
  Q_OBJECT

 public:
  // `session` must outlive the list.
  explicit CuePreview(const EditorSession &session, QWidget *parent = nullptr);
};

}  // namespace vexila
