/*
 * Serves cue rows to a Qt view and tracks the cue the player is at, signalling changes only for
 * the rows affected.
 */
#include "youtube/youtube_cue_model.h"

namespace vexila {

QString youtubeCueStart(qint64 startMs) {
  // Integer division truncates, so 65999 ms is also "1:05"; minutes are not folded into hours, so
  // 3725000 ms is "62:05".
  const qint64 seconds = startMs / 1000;
  return QString::number(seconds / 60) + ":" + QString::number(seconds % 60).rightJustified(2, '0');
}

YoutubeCueModel::YoutubeCueModel(QObject *parent) : QAbstractListModel(parent) {}

int YoutubeCueModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_cues.size());
}

QVariant YoutubeCueModel::data(const QModelIndex &index, int role) const {
  // Invalid or out-of-range indexes give an empty QVariant.
  if (!index.isValid() || index.row() >= _cues.size()) return {};
  const Segment &cue = _cues[index.row()];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return cue.text;
    case StartLabelRole:
      return youtubeCueStart(cue.startMs);
    case StartMsRole:
      return cue.startMs;
    case CurrentRole:
      return index.row() == _current;
    default:
      return {};
  }
}

void YoutubeCueModel::setCues(const Segments &cues) {
  beginResetModel();
  _cues = cues;
  // The current row is cleared because the old index may point at a different cue in the new list.
  _current = -1;
  endResetModel();
}

void YoutubeCueModel::setCueText(int row, const QString &text) {
  if (row < 0 || row >= _cues.size()) return;
  // `copyWith` replaces only the text and keeps the timing.
  _cues[row] = _cues[row].copyWith({.text = text});
  emit dataChanged(index(row), index(row), {Qt::DisplayRole, Qt::AccessibleTextRole});
}

void YoutubeCueModel::setCurrent(int row) {
  if (row == _current) return;
  const int before = _current;
  _current = row;
  // The old row and the new row are both refreshed; −1 and out-of-range rows are skipped.
  for (const int changed : {before, row}) {
    if (changed >= 0 && changed < _cues.size()) emit dataChanged(index(changed), index(changed), {CurrentRole});
  }
}

}  // namespace vexila
