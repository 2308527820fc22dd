/*
 * A developer panel that runs speech recognition on a WAV file from a data folder and shows the
 * segments and timings. rescan lists the folder's models and audio files into the two boxes,
 * keeping earlier choices, and sets the voice-activity switch from whether its model file was
 * found. _follow syncs the widgets to the state: the presence of a job decides whether run or
 * cancel shows, whether inputs are enabled, and the progress value, and a 300 ms timer calls it
 * while a job runs. _start reads the WAV, builds a TranscribeJob from the controls and chains its
 * result into the status text, then stops the timer, drops the job and syncs again.
 */
#include "core/ui/whisper_bench_tab.h"

#include "core/ui/circle_button.h"
#include "core/ui/divider.h"
#include "core/ui/switch_button.h"
#include "core/ui/theme.h"
#include "speech/transcribe_job.h"
#include "speech/wav_reader.h"
#include "subtitles/time_texts.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace vexila {

namespace {

// Labels made here wrap and allow mouse selection, so their text can be selected and copied.
QLabel *selectable(TextRole role) {
  auto *label = new QLabel;
  setTextRole(label, role);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// The buddy and accessible name tie the caption to the field for keyboard and screen-reader users;
// stretch 1 gives the field the spare width.
QHBoxLayout *labelled(const QString &label, QWidget *field) {
  auto *row = new QHBoxLayout;
  auto *name = new QLabel(label);
  name->setMinimumWidth(70);
  name->setBuddy(field);
  field->setAccessibleName(label);
  row->addWidget(name);
  row->addWidget(field, 1);
  return row;
}

}  // namespace

void fillFileBox(QComboBox *box, const QStringList &paths) {
  // The old choice counts only when the box has a current item; keptChoice weighs it against the
  // new list.
  const std::optional<QString> kept =
      keptChoice(box->currentIndex() >= 0 ? std::optional(box->currentData().toString()) : std::nullopt, paths);
  box->clear();
  for (const QString &path : paths) box->addItem(QFileInfo(path).fileName(), path);
  // Without a kept choice, the combo box leaves the first added item current, or none when `paths`
  // is empty.
  if (kept) box->setCurrentIndex(static_cast<int>(paths.indexOf(*kept)));
}

WhisperBenchTab::WhisperBenchTab(const QString &dataDir, QWidget *parent)
    : QWidget(parent),
      _dataDir(dataDir),
      _instructions(selectable(TextRole::bodySmall)),
      _models(new QComboBox),
      _audio(new QComboBox),
      _threads(new QSlider(Qt::Horizontal)),
      _threadCount(new QLabel),
      _vad(new SwitchButton(QStringLiteral("VAD"))),
      _short(new SwitchButton(QStringLiteral("Segment ngắn (≤ 42 ký tự)"))),
      _progress(new QProgressBar),
      _cancel(new QPushButton),
      _run(new QPushButton(QStringLiteral("Nhận diện"))),
      _status(selectable(TextRole::body)),
      _lines(selectable(TextRole::bodySmall)) {
  auto *column = new QVBoxLayout(this);
  column->setSpacing(12);
  _instructions->setText(QStringLiteral("Đẩy model (.bin) và audio (.wav 16 kHz mono) vào:\n") + dataDir +
                         QStringLiteral("\nrồi bấm làm mới."));
  column->addWidget(_instructions);
  auto *refresh = new CircleButton("arrow-clockwise", false, 40, QStringLiteral("Làm mới"));
  QHBoxLayout *modelRow = labelled(QStringLiteral("Model"), _models);
  modelRow->addWidget(refresh);
  column->addLayout(modelRow);
  column->addLayout(labelled(QStringLiteral("Audio"), _audio));
  // Threads run from 1 to 8, starting at 4; _follow mirrors the value into _threadCount.
  _threads->setRange(1, 8);
  _threads->setValue(4);
  QHBoxLayout *threadRow = labelled(QStringLiteral("Threads"), _threads);
  threadRow->addWidget(_threadCount);
  column->addLayout(threadRow);
  _vad->setChecked(true);
  _short->setChecked(true);
  column->addWidget(_vad);
  column->addWidget(_short);
  _progress->setRange(0, 100);
  _progress->setTextVisible(false);
  setButtonVariant(_cancel, "outlined");
  column->addWidget(_progress);
  column->addWidget(_cancel);
  column->addWidget(_run);
  column->addWidget(_status);
  column->addWidget(makeDivider());
  column->addWidget(_lines);
  column->addStretch();

  connect(refresh, &CircleButton::clicked, this, &WhisperBenchTab::rescan);
  connect(_threads, &QSlider::valueChanged, this, &WhisperBenchTab::_follow);
  connect(_run, &QPushButton::clicked, this, &WhisperBenchTab::_start);
  connect(_cancel, &QPushButton::clicked, this, [this] {
    // Cancel only asks the job to stop; the cleanup runs in the last continuation set up by
    // _start.
    if (_job) _job->cancel();
  });
  // The timer polls the job's progress; _start starts it and the end of a run stops it.
  connect(&_redraw, &QTimer::timeout, this, &WhisperBenchTab::_follow);
  _redraw.setInterval(300);
  // Fills the boxes and syncs the controls once at construction.
  rescan();
}

WhisperBenchTab::~WhisperBenchTab() {
  // Asks a running job to stop before the members, the job among them, are destroyed.
  if (_job) _job->cancel();
}

QString WhisperBenchTab::status() const { return _status->text(); }

void WhisperBenchTab::rescan() {
  _files = whisperBenchFiles(_dataDir);
  fillFileBox(_models, _files.models);
  fillFileBox(_audio, _files.audio);
  // When no voice-activity model was found, the label says so and the switch is turned off;
  // _follow also disables it.
  _vad->setText(_files.voiceActivity ? QStringLiteral("VAD") : QStringLiteral("VAD (thiếu file silero*.bin)"));
  _vad->setAccessibleName(_vad->text());
  if (!_files.voiceActivity) _vad->setChecked(false);
  _follow();
}

void WhisperBenchTab::_follow() {
  // Running is decided by _job alone, so resetting it is what ends the running state.
  const bool running = _job != nullptr;
  const int percent = running ? _job->progress() : 0;
  // The instructions show only while either list is empty.
  _instructions->setVisible(_files.models.isEmpty() || _files.audio.isEmpty());
  _threadCount->setText(QString::number(_threads->value()));
  for (QWidget *control : std::initializer_list<QWidget *>{_models, _audio, _threads, _short})
    control->setEnabled(!running);
  // The VAD switch also needs the voice-activity file that rescan found.
  _vad->setEnabled(!running && _files.voiceActivity.has_value());
  _progress->setVisible(running);
  _progress->setValue(percent);
  _cancel->setVisible(running);
  _cancel->setText(QStringLiteral("Hủy (%1%)").arg(percent));
  _run->setVisible(!running);
  // Run needs a choice in both boxes; while a job runs the button is hidden anyway.
  _run->setEnabled(_models->currentIndex() >= 0 && _audio->currentIndex() >= 0);
}

void WhisperBenchTab::_start() {
  QFile file(_audio->currentData().toString());
  std::vector<float> samples;
  try {
    // Open and parse failures only log a warning and return, leaving the tab idle with no job.
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    samples = readWav16kMono(file.readAll());
  } catch (const std::exception &error) {
    qWarning("Whisper bench: %s", error.what());
    return;
  }
  // Divides by 16 samples per millisecond: 48000 samples give 3000 ms.
  const qint64 audioMs = static_cast<qint64>(samples.size() / 16);
  // The VAD model path is passed only when the switch is on and the file exists, otherwise an
  // empty string.
  const QString vad = _vad->isChecked() && _files.voiceActivity ? *_files.voiceActivity : QString();
  // The segment limit is kLongestSegmentChars while the short switch is on, else 0.
  _job = std::make_unique<TranscribeJob>(_short->isChecked() ? kLongestSegmentChars : 0,
                                         _models->currentData().toString(), std::move(samples), _threads->value(), vad);
  _lines->clear();
  _status->setText(QStringLiteral("Đang chạy…"));
  // The timer and _follow come after _job is set, so the controls switch to their running state.
  _redraw.start();
  _follow();
  _job->result()
      .then(this,
            [this, audioMs](const TranscribeResult &result) {
              QStringList lines;
              for (const Segment &segment : result.segments)
                lines << spanText(segment.startMs, segment.endMs) + QStringLiteral("   ") + segment.text;
              _lines->setText(lines.join('\n'));
              // RTF is run time over audio time: 1500 ms of work on 3000 ms of audio prints 0.50,
              // and zero-length audio prints 0.00.
              _status->setText(QStringLiteral("Audio %1 · load %2 ms · chạy %3 ms · RTF %4 · %5 segment")
                                   .arg(tenthsText(audioMs))
                                   .arg(result.loadMs)
                                   .arg(result.runMs)
                                   .arg(audioMs > 0 ? double(result.runMs) / audioMs : 0.0, 0, 'f', 2)
                                   .arg(result.segments.size()));
            })
      .onFailed(this, [this](const std::exception &error) { _status->setText(QStringLiteral("Lỗi: ") + error.what()); })
      .then(this, [this] {
        // Runs after both success and failure, because onFailed hands on a completed future; it
        // stops polling, frees the job and restores the idle controls.
        _redraw.stop();
        _job.reset();
        _follow();
      });
}

}  // namespace vexila
