#pragma once

#include "subtitles/editor_session.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace vexila {

// The rows of the editor's cue list, over an EditorSession: the hook-title row first while
// the project has a hook title, then one row per cue. It follows the session's `changed`
// with row-level signals only: an edit of one cue changes that row, a split inserts one
// row, a merge or delete removes one, so a view keeps its scroll position and selection and
// never rebuilds every row. Only a Reload of the session resets the model.
//
// A tile draws itself from the roles below; the count pill and the cuts banner of the
// list's header come from `cueCountLabel` and `cutsBanner`.
class CueListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum class Kind { Hook, Cue };

  enum Role {
    KindRole = Qt::UserRole + 1,  // Kind, as int
    CueIndexRole,                 // index in the session's cues; -1 on the hook row
    StartMsRole,                  // qint64; the hook row starts at 0
    EndMsRole,                    // qint64; the hook row ends at the hook duration
    SpanRole,                     // "0:04.2 → 0:06.9"; the hook row "0:00 → 0:03.0"
    WordsRole,                    // QStringList: the cue's display words (Qt::DisplayRole: its text)
    KeywordMaskRole,              // QList<bool>: per display word, whether it is a keyword
    PinyinRole,                   // the pinyin line when the style shows one and the text has Han; else empty
    TranslationRole,              // the translation when it is not empty; else empty
    LongRole,                     // bool: the text wraps to more than 2 lines at the video's size
    InsideCutsRole,               // bool: the cue lies wholly inside cuts (drawn at 40 %)
    CurrentRole,                  // bool: the cue being shown in the player
  };

  // `session` must outlive the model.
  explicit CueListModel(const EditorSession *session, QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QHash<int, QByteArray> roleNames() const override;

  bool hasHookRow() const { return _hook.has_value(); }
  // The row of cue `cue`, and the cue of row `row` (-1 for the hook row or out of range).
  int rowOfCue(int cue) const { return cue + (hasHookRow() ? 1 : 0); }
  int cueOfRow(int row) const;

  // The cue the player shows (-1 for none): its row gets CurrentRole.
  void setCurrentCue(int cue);
  int currentCue() const { return _current; }

 private:
  void _onSessionChanged(EditorSession::Changes what);
  void _followCues();
  void _followHook();
  void _allRowsChanged(const QList<int> &roles);
  bool _isLong(int cue) const;

  const EditorSession *_session;
  Segments _cues;                // the cues the rows show
  std::optional<QString> _hook;  // the hook title the hook row shows
  int _current = -1;
  mutable std::vector<signed char> _long;  // per cue: -1 not yet measured, else 0 or 1
};

// The count pill of the list's header: "12 câu".
QString cueCountLabel(qsizetype count);
// The cuts banner: "Đã cắt 2 đoạn · ngắn đi 1,5 giây"; none without cuts.
std::optional<QString> cutsBanner(const Cuts &cuts);
// Per display word of the cue's text, whether its normalised form is one of its keywords.
QList<bool> keywordMask(const Segment &cue);

}  // namespace vexila
