/*
 * Presents the session's cues as a list model with an optional leading hook row, so row = cue + 1
 * whenever that row exists. The model keeps its own copy of the cues and a lazily filled per-cue
 * "long" cache. It updates both from the session's change flags. A reload resets everything, while
 * hook and cue changes insert, remove or refresh only the rows that differ. Style, pinyin and cut
 * changes re-emit just the affected roles.
 */
#include "subtitles/cue_list_model.h"

#include "speech/pinyin.h"
#include "speech/transcript.h"
#include "subtitles/subtitle_renderer.h"
#include "subtitles/time_texts.h"

#include <algorithm>

namespace vexila {

namespace {

// Cues longer than this many lines at the video's own size are worth splitting.
constexpr int kLongLines = 2;

// The hook title when it has a row: only a title with text has.
std::optional<QString> hookRowTitle(const Project &project) {
  // A hook with empty text gets no row.
  return project.hook && !project.hook->isEmpty() ? project.hook : std::nullopt;
}

}  // namespace

QString cueCountLabel(qsizetype count) { return QString::number(count) + QStringLiteral(u" câu"); }

std::optional<QString> cutsBanner(const Cuts &cuts) {
  if (cuts.isEmpty()) return std::nullopt;
  return QStringLiteral(u"Đã cắt ") + QString::number(cuts.size()) + QStringLiteral(u" đoạn · ngắn đi ") +
         secondsText(cutTotalMs(cuts));
}

QList<bool> keywordMask(const Segment &cue) {
  QList<bool> mask;
  // One entry per display word, in the same order as WordsRole. An empty normalized word is never
  // marked.
  for (const QString &word : normalizedWords(cue.text)) mask.append(!word.isEmpty() && cue.keywords.contains(word));
  return mask;
}

CueListModel::CueListModel(const EditorSession *session, QObject *parent)
    : QAbstractListModel(parent),
      _session(session),
      _cues(session->cues()),
      _hook(hookRowTitle(session->project())),
      _long(size_t(_cues.size()), -1) {
  connect(session, &EditorSession::changed, this, &CueListModel::_onSessionChanged);
}

int CueListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(_cues.size()) + (hasHookRow() ? 1 : 0);
}

int CueListModel::cueOfRow(int row) const {
  const int cue = row - (hasHookRow() ? 1 : 0);
  // Row 0 under a hook row, and any out-of-range row, gives -1.
  return cue >= 0 && cue < _cues.size() ? cue : -1;
}

QVariant CueListModel::data(const QModelIndex &index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const int cue = cueOfRow(index.row());
  if (cue < 0) {
    const qint64 hookMs = _session->project().hookMs;
    switch (role) {
      case Qt::DisplayRole:
        // A valid row with no cue can only be row 0 with a hook row present, so _hook holds a
        // value here.
        return *_hook;
      case KindRole:
        return int(Kind::Hook);
      case CueIndexRole:
        return -1;
      case StartMsRole:
        return qint64(0);
      case EndMsRole:
        return hookMs;
      case SpanRole:
        return QStringLiteral(u"0:00 → ") + tenthsText(hookMs);
      default:
        return {};
    }
  }
  const Segment &segment = _cues[cue];
  switch (role) {
    case Qt::DisplayRole:
      return segment.text;
    case KindRole:
      return int(Kind::Cue);
    case CueIndexRole:
      return cue;
    case StartMsRole:
      return segment.startMs;
    case EndMsRole:
      return segment.endMs;
    case SpanRole:
      return spanText(segment.startMs, segment.endMs);
    case WordsRole:
      return displayWords(segment.text);
    case KeywordMaskRole:
      return QVariant::fromValue(keywordMask(segment));
    case PinyinRole:
      return _session->project().style.pinyin && hasHan(segment.text) ? _session->project().pinyinOf(segment.text)
                                                                      : QString();
    case TranslationRole:
      return segment.translation.value_or(QString());
    case LongRole:
      return _isLong(cue);
    case InsideCutsRole:
      // True when mapSpan returns no span for the cue against the session's cut list.
      return !mapSpan(segment.startMs, segment.endMs, _session->cuts()).has_value();
    case CurrentRole:
      return cue == _current;
    default:
      return {};
  }
}

QHash<int, QByteArray> CueListModel::roleNames() const {
  QHash<int, QByteArray> names = QAbstractListModel::roleNames();
  names.insert({{KindRole, "kind"},
                {CueIndexRole, "cueIndex"},
                {StartMsRole, "startMs"},
                {EndMsRole, "endMs"},
                {SpanRole, "span"},
                {WordsRole, "words"},
                {KeywordMaskRole, "keywordMask"},
                {PinyinRole, "pinyin"},
                {TranslationRole, "translation"},
                {LongRole, "long"},
                {InsideCutsRole, "insideCuts"},
                {CurrentRole, "current"}});
  return names;
}

void CueListModel::setCurrentCue(int cue) {
  if (cue == _current) return;
  // The previous and the new current rows both repaint. An index of -1 or one out of range is
  // skipped.
  const int previous = std::exchange(_current, cue);
  for (const int changed : {previous, cue}) {
    if (changed < 0 || changed >= _cues.size()) continue;
    const QModelIndex row = index(rowOfCue(changed));
    emit dataChanged(row, row, {CurrentRole});
  }
}

bool CueListModel::_isLong(int cue) const {
  // The cache is written from a const method: -1 unknown, 0 not long, 1 long.
  signed char &known = _long[size_t(cue)];
  if (known < 0) {
    const Project &project = _session->project();
    // A project without a frame size counts as not long, and that answer is cached too.
    const bool sized = project.width > 0 && project.height > 0;
    known = sized && subtitleLines(QSizeF(project.width, project.height), _cues[cue].text, project.style) > kLongLines;
  }
  return known > 0;
}

void CueListModel::_onSessionChanged(EditorSession::Changes what) {
  using Change = EditorSession::Change;
  // A reset covers every other flag, so they are not handled after a reload.
  if (what & Change::Reload) {
    beginResetModel();
    _cues = _session->cues();
    _hook = hookRowTitle(_session->project());
    _long.assign(size_t(_cues.size()), -1);
    endResetModel();
    return;
  }
  if (what & Change::Hook) _followHook();
  if (what & Change::Cues) _followCues();
  if (what & Change::Style) {
    // A style change alters line counts, so every cached answer is dropped.
    std::fill(_long.begin(), _long.end(), -1);
    _allRowsChanged({LongRole, PinyinRole});
  }
  if (what & Change::PinyinFixes) _allRowsChanged({PinyinRole});
  if (what & Change::CutList) _allRowsChanged({InsideCutsRole});
}

void CueListModel::_followHook() {
  const std::optional<QString> hook = hookRowTitle(_session->project());
  // If the row's presence is unchanged, the title is refreshed in place. Otherwise row 0 is
  // inserted or removed, which shifts every cue row by one.
  if (hook.has_value() == _hook.has_value()) {
    _hook = hook;
    if (_hook) emit dataChanged(index(0), index(0));
  } else if (hook) {
    beginInsertRows({}, 0, 0);
    _hook = hook;
    endInsertRows();
  } else {
    beginRemoveRows({}, 0, 0);
    _hook.reset();
    endRemoveRows();
  }
}

// Only the stretch between the unchanged beginning and the unchanged end of the list is
// touched: first the rows the two lists have in common there change, then the rest are
// inserted or removed, so that every row outside a signal's range keeps its content.
void CueListModel::_followCues() {
  const Segments next = _session->cues();
  const qsizetype oldCount = _cues.size(), newCount = next.size();
  qsizetype head = 0;
  while (head < oldCount && head < newCount && _cues[head] == next[head]) ++head;
  qsizetype tail = 0;
  // The tail is bounded so that prefix and suffix never overlap. Example: old [A,B,C] and new
  // [A,X,Y,C] give head 1 and tail 1, spans 1 and 2, and common 1. Row 1 then changes to X, and
  // one row is inserted at row 2.
  while (tail < oldCount - head && tail < newCount - head && _cues[oldCount - 1 - tail] == next[newCount - 1 - tail])
    ++tail;
  const qsizetype oldSpan = oldCount - head - tail, newSpan = newCount - head - tail;
  const qsizetype common = std::min(oldSpan, newSpan);
  const int first = (hasHookRow() ? 1 : 0) + int(head + common);

  if (common > 0) {
    // While dataChanged fires, the common rows already hold new cues but the row count is still
    // the old one.
    _cues = _cues.first(head) + next.mid(head, common) + _cues.mid(head + common);
    std::fill(_long.begin() + head, _long.begin() + head + common, -1);
    emit dataChanged(index(first - int(common)), index(first - 1));
  }
  // `_long` is indexed by cue, so this position has no hook-row offset.
  const auto longFrom = _long.begin() + head + common;
  if (newSpan > oldSpan) {
    beginInsertRows({}, first, first + int(newSpan - oldSpan) - 1);
    // The new list is assigned between begin and end, so views see the new count only at
    // endInsertRows.
    _cues = next;
    _long.insert(longFrom, size_t(newSpan - oldSpan), -1);
    endInsertRows();
  } else if (oldSpan > newSpan) {
    beginRemoveRows({}, first, first + int(oldSpan - newSpan) - 1);
    _cues = next;
    _long.erase(longFrom, longFrom + (oldSpan - newSpan));
    endRemoveRows();
  } else {
    _cues = next;
  }
}

void CueListModel::_allRowsChanged(const QList<int> &roles) {
  // An empty model emits nothing, since it has no range to report.
  if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), roles);
}

}  // namespace vexila
