#pragma once

#include "core/segment.h"

#include <QAbstractListModel>

namespace vexila {

// The rows of the watch page's cue list: one per cue, with its start as "m:ss" and whether it
// is the cue the player is at. Following the player changes two rows, an edit one row; only
// new subtitles reset the model.
class YoutubeCueModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    StartLabelRole = Qt::UserRole + 1,  // "1:05"
    StartMsRole,                        // qint64
    CurrentRole,                        // bool
  };

  explicit YoutubeCueModel(QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

  const Segments &cues() const { return _cues; }
  void setCues(const Segments &cues);
  void setCueText(int row, const QString &text);
  // The cue the player is at, −1 for none.
  void setCurrent(int row);
  int current() const { return _current; }

 private:
  Segments _cues;
  int _current = -1;
};

// A cue's start as minutes ":" seconds, the seconds in two digits: 65000 ms is "1:05".
QString youtubeCueStart(qint64 startMs);

}  // namespace vexila
