#pragma once

#include "core/project.h"
#include "speech/cuts.h"
#include "subtitles/reframe.h"
#include "subtitles/subtitle_style.h"
#include "subtitles/timeline.h"

#include <QFlags>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace vexila {

// The editing of one open project: the only door through which the editor screen and its
// sheets change the project. It owns the undo history of cue lists and cuts, the project's
// time line, and the saves.
//
// Every change follows the same path: the project object (shared with the project page)
// is changed in place, its `exportPath` is cleared (an earlier export no longer matches),
// the time line is rebuilt when what it shows changed, `changed` tells what changed, and a
// save of the whole project starts without being awaited. Saves may overlap; the file
// always ends holding the latest state, whole. A failed save keeps the change in memory and
// is reported by `saveFailed`; the next change saves the whole project again.
//
// Only cue lists and cuts are undone (`apply`, `undo`, `redo`); style, hook title, frame and
// fill, and pinyin corrections are set directly and stay out of the history.
//
// How the sheets use it:
//   - cue edit sheet: `apply(setText(session.cues(), i, text))`, `toggleKeyword`,
//     `splitAtUnit(..., session.project().words)`, `mergeWithNext`, `removeAt`,
//     `setTimes(..., session.project().durationMs)` (all from speech/cue_edits.h), each
//     through `apply`; its pinyin field through `setPinyinLine`; its undo button is `undo`,
//     enabled while `canUndo()`.
//   - hook-title sheet: `setHook(field text, chosen duration)` on every change; "Bỏ tiêu đề"
//     is `setHook({}, duration)`.
//   - tools: the fillers and silences sheets `apply(newCues, normalizeCuts(...))`, find and
//     replace `apply(replaceWords(...).first)`; the "Dòng dịch" and "Pinyin" switches
//     `setStyle(style.copyWith(...))`.
//   - cuts banner: "Bỏ cắt" is `apply(cues(), {})`, so it can be undone.
//   - style sheet: `setStyle` on every change, live; frame sheet: `setFrame`, `setFill`. Both
//     sheets await `lastSave()` when they close.
//   - player: `timeline().stateAt(position, !playing)` after every `changed`, and Up / Down
//     seek to `stepTarget(...)`.
//
// Lives on the main thread, as long as the editor screen.
class EditorSession : public QObject {
  Q_OBJECT

 public:
  // What a change touched; the screen and the cue list re-read only what they show of it.
  enum class Change {
    Cues = 0x01,
    CutList = 0x02,
    Style = 0x04,
    Hook = 0x08,   // the hook title or its duration
    Frame = 0x10,  // the frame or the fill
    PinyinFixes = 0x20,
    Reload = 0x40,  // the project was changed outside the session: re-read everything
  };
  Q_DECLARE_FLAGS(Changes, Change)
  Q_FLAG(Changes)

  // Snapshots kept for undo.
  static constexpr int kUndoLimit = 50;

  // `project` is the object shared with the project page; the session changes it in place.
  explicit EditorSession(ProjectPtr project, QObject *parent = nullptr);

  const Project &project() const { return *_project; }
  const Segments &cues() const { return _project->segments; }
  const Cuts &cuts() const { return _project->cuts; }
  // What is visible when, for the present cues, cuts, style and hook title.
  const Timeline &timeline() const { return _timeline; }

  // Replaces the cue list and, when given, the cuts. A list equal to the present one (same
  // times, text, translation and keyword set, cue by cue) with equal or no cuts changes
  // nothing: no undo entry, no signal, no save. Returns whether anything changed.
  bool apply(const Segments &cues, const std::optional<Cuts> &cuts = std::nullopt);
  // Restores the cues and cuts of the newest snapshot; false when there is none.
  bool undo();
  bool canUndo() const { return !_history.isEmpty(); }
  int undoDepth() const { return int(_history.size()); }
  // Brings back what the last `undo` took away; false when there is nothing to redo. Any
  // new change through `apply` (and a reload) ends what could be redone.
  bool redo();
  bool canRedo() const { return !_undone.isEmpty(); }

  // The whole style, e.g. from the style sheet or a switch of the tools sheet.
  void setStyle(const SubtitleStyle &style);
  // The hook title: its trimmed text, or none when that is empty, shown for `durationMs`.
  void setHook(const QString &title, qint64 durationMs);
  // The output frame key ("source", "9:16", ...; a key not in the frame table is ignored)
  // and the fill of a reframed output.
  void setFrame(const QString &frame);
  void setFill(FrameFill fill);
  // The pinyin line the user wants under the cue text `cueText`: a line that is empty or
  // equal to the automatic conversion removes the correction for that text, any other line
  // becomes its correction.
  void setPinyinLine(const QString &cueText, const QString &pinyin);

  // After the project's cues were replaced outside the session (recognition or translation
  // run again): the old snapshots no longer apply, so the history is cleared; the time line
  // is rebuilt and `changed` carries Reload. Nothing is saved (the job saved its result).
  void reload();

  // Where the Up (step −1) and Down (step +1) keys go: the start of the cue before or after
  // `shownCue`, or, when no cue is showing (-1), of the one before or after `positionMs`.
  // None without cues.
  std::optional<qint64> stepTarget(int shownCue, qint64 positionMs, int step) const;

  // What the tools sheet offers depends on these. The spoken language: the project's
  // language unless it is "auto", then the detected one, or "auto" when none was detected.
  QString spokenLanguage() const;
  // Some cue has a non-empty translation.
  bool hasTranslation() const;
  // The spoken language is Chinese, or some cue holds Han characters.
  bool isChinese() const;

  // The save of the latest state: finished once the file holds it, with the error when that
  // save failed. A finished future when nothing was saved yet.
  QFuture<void> lastSave() const { return _lastSave; }

 signals:
  // After every change, with what it touched. Not emitted for a change that changes nothing.
  void changed(vexila::EditorSession::Changes what);
  // The save of the latest state failed; `message` is a sentence for the user.
  void saveFailed(const QString &message);

 private:
  struct Snapshot {
    Cuts cuts;
    Segments cues;
  };

  // Makes `snapshot` the present cues and cuts; returns the present ones it replaced.
  Snapshot _restore(Snapshot snapshot);
  void _remember(QList<Snapshot> &stack, Snapshot snapshot);
  void _changed(Changes what);
  void _save();

  ProjectPtr _project;
  QList<Snapshot> _history;  // newest last
  QList<Snapshot> _undone;   // what undo took away, the latest undo last
  Timeline _timeline;
  QFuture<void> _lastSave;
  quint64 _saveCount = 0;
};

// True when two cue lists hold the same cues: the same times, text and translation and the
// same set of keywords, cue by cue.
bool sameCues(const Segments &a, const Segments &b);

}  // namespace vexila

Q_DECLARE_OPERATORS_FOR_FLAGS(vexila::EditorSession::Changes)
