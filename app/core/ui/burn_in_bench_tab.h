#pragma once

#include "core/async_task.h"

#include <QTimer>
#include <QWidget>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vexila {

// "Burn-in" of the developer tools: renders the cues of a test video's segments file in the
// "bold" preset and burns them into the video, then reports the export's figures; below, a
// preview of the preset drawn by the same painting as the export.
class BurnInBenchTab : public QWidget {
  Q_OBJECT

 public:
  explicit BurnInBenchTab(const QString &dataDir, QWidget *parent = nullptr);

  void rescan();
  QComboBox *videoBox() const { return _videos; }
  QPushButton *exportButton() const { return _export; }
  QLabel *instructions() const { return _instructions; }
  QString status() const;

 private:
  AsyncTask _run();
  void _follow();

  QString _dataDir;
  QLabel *_instructions;
  QComboBox *_videos;
  QProgressBar *_progress;
  QPushButton *_cancel;
  QPushButton *_export;
  QLabel *_status;
  QTimer _poll;
  bool _running = false;
  int _percent = -1;
};

}  // namespace vexila
