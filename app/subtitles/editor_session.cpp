/*
 * Carries out every change to the shared project the same way. Each setter compares the request
 * with the project and returns early when nothing would differ; otherwise it writes the project in
 * place and hands the touched flags to `_changed`, which clears the export path, rebuilds the time
 * line when needed, emits `changed` and starts a save. `apply`, `undo` and `redo` move Snapshot
 * pairs of cues and cuts between `_history` and `_undone` through `_remember` and `_restore`.
 * Saves are numbered so that only the newest one may report a failure.
 */
#include "subtitles/editor_session.h"

#include "speech/pinyin.h"

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace vexila {

namespace {

// Lengths are compared first, and order-sensitive equality is the quick case; otherwise the
// keywords compare as sets, so a reordered keyword list counts as the same.
bool sameKeywordSet(const QStringList &a, const QStringList &b) {
  if (a.size() != b.size()) return false;
  return a == b || QSet<QString>(a.cbegin(), a.cend()) == QSet<QString>(b.cbegin(), b.cend());
}

bool sameCue(const Segment &a, const Segment &b) {
  return a.startMs == b.startMs && a.endMs == b.endMs && a.text == b.text && a.translation == b.translation &&
         sameKeywordSet(a.keywords, b.keywords);
}

// Rethrows the stored error to inspect it: a std::system_error carrying ENOSPC gets the full-disk
// sentence, and any other error, of any type, falls through to the general one.
QString saveFailureMessage(const std::exception_ptr &error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::system_error &failure) {
    if (failure.code().value() == ENOSPC)
      return QStringLiteral(u"Ổ đĩa đã đầy nên chưa lưu được thay đổi. Hãy giải phóng dung lượng rồi sửa tiếp.");
  } catch (...) {
  }
  return QStringLiteral(u"Chưa lưu được thay đổi vào dự án. Lần sửa tiếp theo sẽ lưu lại toàn bộ.");
}

}  // namespace

bool sameCues(const Segments &a, const Segments &b) {
  return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), sameCue);
}

EditorSession::EditorSession(ProjectPtr project, QObject *parent)
    : QObject(parent), _project(std::move(project)), _timeline(_project->timeline()) {
  // Starts as a ready future, so `lastSave()` can be awaited before the first change.
  _lastSave = QtFuture::makeReadyFuture();
}

bool EditorSession::apply(const Segments &cues, const std::optional<Cuts> &cuts) {
  const bool cuesChange = !sameCues(cues, _project->segments);
  const bool cutsChange = cuts && *cuts != _project->cuts;
  if (!cuesChange && !cutsChange) return false;
  // The state before the change is pushed so that `undo` returns to it; a new change also leaves
  // nothing to redo.
  _remember(_history, {_project->cuts, _project->segments});
  _undone.clear();
  _project->segments = cues;
  if (cuts) _project->cuts = *cuts;
  Changes what;
  what.setFlag(Change::Cues, cuesChange);
  what.setFlag(Change::CutList, cutsChange);
  _changed(what);
  return true;
}

bool EditorSession::undo() {
  if (_history.isEmpty()) return false;
  // The state that `_restore` replaces goes onto the redo stack, and `redo` makes the mirror move
  // back onto the history.
  _remember(_undone, _restore(_history.takeLast()));
  return true;
}

bool EditorSession::redo() {
  if (_undone.isEmpty()) return false;
  _remember(_history, _restore(_undone.takeLast()));
  return true;
}

void EditorSession::_remember(QList<Snapshot> &stack, Snapshot snapshot) {
  // At kUndoLimit (50) entries the oldest is dropped before the append, so neither stack grows
  // past 50.
  if (stack.size() >= kUndoLimit) stack.removeFirst();
  stack.append(std::move(snapshot));
}

EditorSession::Snapshot EditorSession::_restore(Snapshot snapshot) {
  Snapshot present{_project->cuts, _project->segments};
  Changes what;
  // The flags come from comparing the snapshot with the present, so undoing a cuts-only change
  // does not mark the cues changed.
  what.setFlag(Change::Cues, !sameCues(snapshot.cues, present.cues));
  what.setFlag(Change::CutList, snapshot.cuts != present.cuts);
  _project->segments = std::move(snapshot.cues);
  _project->cuts = std::move(snapshot.cuts);
  _changed(what);
  return present;
}

void EditorSession::setStyle(const SubtitleStyle &style) {
  if (style == _project->style) return;
  _project->style = style;
  _changed(Change::Style);
}

void EditorSession::setHook(const QString &title, qint64 durationMs) {
  const QString trimmed = title.trimmed();
  const std::optional<QString> hook = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
  if (hook == _project->hook && durationMs == _project->hookMs) return;
  _project->hook = hook;
  _project->hookMs = durationMs;
  _changed(Change::Hook);
}

void EditorSession::setFrame(const QString &frame) {
  // A key outside the frame table would be read back from the file as "source".
  const bool known = frame == QLatin1String("source") || ratioOf(frame);
  if (!known || frame == _project->frame) return;
  _project->frame = frame;
  _changed(Change::Frame);
}

void EditorSession::setFill(FrameFill fill) {
  if (fill == _project->fill) return;
  _project->fill = fill;
  _changed(Change::Frame);
}

void EditorSession::setPinyinLine(const QString &cueText, const QString &pinyin) {
  QMap<QString, QString> fixes = _project->pinyinFixes;
  fixes.remove(cueText);
  const QString line = pinyin.trimmed();
  // Example: a line equal to `toPinyin(cueText)` removes any stored fix and stores none, so only
  // real corrections reach the file.
  if (!line.isEmpty() && line != toPinyin(cueText)) fixes.insert(cueText, line);
  if (fixes == _project->pinyinFixes) return;
  _project->pinyinFixes = fixes;
  _changed(Change::PinyinFixes);
}

void EditorSession::reload() {
  _history.clear();
  _undone.clear();
  _timeline = _project->timeline();
  // Emitted directly rather than through `_changed`, so the export path stays and no save starts.
  emit changed(Change::Reload);
}

std::optional<qint64> EditorSession::stepTarget(int shownCue, qint64 positionMs, int step) const {
  const Segments &list = cues();
  if (list.isEmpty()) return std::nullopt;
  qsizetype from = shownCue;
  // Example: cues start at 0, 2000 and 5000 ms and the position is 3000, so `next` is index 2.
  // Step +1 makes `from` 1 and targets index 2 (5000); step −1 targets index 1 (2000). Past the
  // last cue, step +1 clamps to the last cue.
  if (shownCue < 0) {
    const auto next =
        std::find_if(list.cbegin(), list.cend(), [&](const Segment &cue) { return cue.startMs > positionMs; });
    from = next - list.cbegin();
    if (step > 0) from -= 1;
  }
  return list[std::clamp<qsizetype>(from + step, 0, list.size() - 1)].startMs;
}

QString EditorSession::spokenLanguage() const {
  const Project &p = *_project;
  return p.language != QLatin1String("auto") ? p.language : p.detectedLanguage.value_or(QStringLiteral("auto"));
}

bool EditorSession::hasTranslation() const {
  return std::any_of(cues().cbegin(), cues().cend(),
                     [](const Segment &cue) { return cue.translation && !cue.translation->isEmpty(); });
}

bool EditorSession::isChinese() const {
  return isChineseCode(spokenLanguage()) ||
         std::any_of(cues().cbegin(), cues().cend(), [](const Segment &cue) { return hasHan(cue.text); });
}

void EditorSession::_changed(Changes what) {
  _project->exportPath.reset();
  // Frame and pinyin changes keep the time line; the others rebuild it, passing the present one to
  // `timeline`.
  if (what & (Change::Cues | Change::CutList | Change::Style | Change::Hook))
    _timeline = _project->timeline(&_timeline);
  emit changed(what);
  _save();
}

void EditorSession::_save() {
  const quint64 number = ++_saveCount;
  _lastSave = _project->save();
  // Only the failure of the latest save matters: a later one that succeeds holds every change.
  _lastSave.then(this, [this, number](QFuture<void> done) {
    // A later save has started since this one, so its result is ignored. `waitForFinished`
    // rethrows the error the save's future holds.
    if (number != _saveCount) return;
    try {
      done.waitForFinished();
    } catch (...) {
      emit saveFailed(saveFailureMessage(std::current_exception()));
    }
  });
}

}  // namespace vexila
