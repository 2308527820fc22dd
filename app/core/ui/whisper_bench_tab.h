#pragma once

#include "speech/bench_files.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

namespace vexila {

class SwitchButton;
class TranscribeJob;

// "Whisper" of the developer tools: recognises a WAV file of the data folder with a chosen
// model, thread count, voice-activity switch and segment length, and reports the timings.
class WhisperBenchTab : public QWidget {
  Q_OBJECT

 public:
  explicit WhisperBenchTab(const QString &dataDir, QWidget *parent = nullptr);
  ~WhisperBenchTab() override;

  void rescan();
  QComboBox *modelBox() const { return _models; }
  QComboBox *audioBox() const { return _audio; }
  QPushButton *runButton() const { return _run; }
  QPushButton *cancelButton() const { return _cancel; }
  SwitchButton *vadSwitch() const { return _vad; }
  QLabel *instructions() const { return _instructions; }
  QString status() const;
  bool isRunning() const { return _job != nullptr; }

 private:
  void _start();
  void _follow();

  QString _dataDir;
  WhisperBenchFiles _files;
  QLabel *_instructions;
  QComboBox *_models;
  QComboBox *_audio;
  QSlider *_threads;
  QLabel *_threadCount;
  SwitchButton *_vad;
  SwitchButton *_short;
  QProgressBar *_progress;
  QPushButton *_cancel;
  QPushButton *_run;
  QLabel *_status;
  QLabel *_lines;
  std::unique_ptr<TranscribeJob> _job;
  QTimer _redraw;
};

// Fills `box` with the files at `paths` (shown by name), keeping its choice when still listed.
void fillFileBox(QComboBox *box, const QStringList &paths);

}  // namespace vexila
