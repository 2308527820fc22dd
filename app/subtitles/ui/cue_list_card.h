#pragma once

#include "core/ui/soft_card.h"

class QLabel;
class QPushButton;

namespace vexila {

class CueListModel;
class CueListView;
class EditorSession;
class Pill;

// The card of the editor's cue list: a header with "Phụ đề", the count pill and "Công cụ";
// while the project has cuts, a banner telling how much they remove with "Bỏ cắt"; then the
// list of tiles. It re-reads the session after every change.
class CueListCard : public SoftCard {
  Q_OBJECT

 public:
  CueListCard(EditorSession &session, CueListModel *model, QWidget *parent = nullptr);

  CueListView *list() const { return _list; }

 signals:
  void toolsRequested();

 private:
  void _refresh();

  EditorSession &_session;
  Pill *_count;
  QWidget *_banner;
  QLabel *_bannerText;
  CueListView *_list;
};

}  // namespace vexila
