#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QButtonGroup;
class QMenu;
class QVBoxLayout;

namespace vexila {

class CircleButton;
class EditorSession;
class Panel;
class Pill;
class TextArea;

// What the cue sheet asks of the player it is opened over.
struct CuePlayer {
  std::function<qint64()> positionMs;                             // "Lấy giờ đang phát"
  std::function<void(qint64 startMs, qint64 lengthMs)> playSpan;  // "Nghe câu này"
};

// Edits one cue: its text, pinyin line and translation, its keywords, a split at a word, its
// times; merges it with the next one, deletes it, plays it, undoes. Cue changes go through the
// session's `apply` (so they can be undone), the pinyin line through `setPinyinLine`.
class CueEditSheet : public QWidget {
  Q_OBJECT

 public:
  enum Tab { words, split, times };

  CueEditSheet(EditorSession &session, int index, CuePlayer player, QWidget *parent = nullptr);

  // The cue being edited; the cue count once it was deleted.
  int index() const { return _index; }
  // Writes the fields back: the text (an emptied text drops the whole commit), then the
  // pinyin line when it was edited, then the translation.
  void commitText();

 private:
  bool _valid() const;
  void _reloadFields();
  void _redraw();
  void _textEdited();
  void _fillTab();
  void _fillWords(QVBoxLayout *panel);
  void _fillSplit(QVBoxLayout *panel);
  void _fillTimes(QVBoxLayout *panel);
  QWidget *_timeRow(const QString &label, qint64 ms, bool start);
  void _retime(std::optional<qint64> startMs, std::optional<qint64> endMs);
  void _toggleKeyword(const QString &word);
  void _splitAt(int unit);
  void _merge();
  void _delete();
  void _undo();
  void _listen();

  EditorSession &_session;
  CuePlayer _player;
  int _index;
  bool _pinyinEdited = false;
  bool _filling = false;  // the fields are being set from the cue, not typed in
  int _tab = words;
  qint64 _drawnStart = 0, _drawnEnd = 0;  // the cue's times as last shown

  Pill *_span;
  CircleButton *_undoButton;
  QMenu *_menu;
  QAction *_mergeAction;
  TextArea *_text;
  QWidget *_pinyinRow;
  TextArea *_pinyin;
  TextArea *_translation;
  QButtonGroup *_tabs;
  QWidget *_tabPanel = nullptr;
  QVBoxLayout *_column;
};

// Shows the sheet for cue `index` in a panel over `context`; its fields are committed when
// it closes.
Panel *openCueEditSheet(QWidget *context, EditorSession &session, int index, CuePlayer player);

}  // namespace vexila
