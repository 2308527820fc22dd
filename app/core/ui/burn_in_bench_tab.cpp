/*
 * A developer tab that lists test videos in the data folder and renders the cues of the chosen
 * video's segments file as PNGs sized to the probed video. It then has the video engine burn them
 * in and shows the timings and the engine's reply figures. _run is a coroutine that awaits the
 * probe, the render and the burn in that order. _follow redraws every control from _running and
 * _percent and is called after each change to them. While the burn runs, a 500 ms timer polls the
 * engine's progress into _percent; -1 stands for unknown.
 */
#include "core/ui/burn_in_bench_tab.h"

#include "core/json_file.h"
#include "core/json_read.h"
#include "core/method_channel.h"
#include "core/ui/circle_button.h"
#include "core/ui/theme.h"
#include "core/ui/whisper_bench_tab.h"
#include "core/video_engine_client.h"
#include "speech/bench_files.h"
#include "subtitles/subtitle_renderer.h"
#include "subtitles/subtitle_style.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexila {

namespace {

const QString kSample = QStringLiteral("Xin chào mọi người, hôm nay mình sẽ chia");

// A 9:16 blue-grey box with the sample text in the "bold" preset.
class StylePreview : public QWidget {
 public:
  StylePreview() { setFixedSize(180, 320); }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0x60, 0x7D, 0x8B));
    // The preview uses the same paintSubtitle and kDefaultStyle as framesOf, so it looks like the
    // cues the export burns in.
    paintSubtitle(painter, QSizeF(size()), kSample, kDefaultStyle);
  }
};

// The cues of a segments file: objects with "startMs", "endMs" and "text".
std::vector<CueFrame> framesOf(const QString &segmentsFile) {
  QFile file(segmentsFile);
  // The error carries Qt's message; when called from _run, it ends up in the generic catch and is
  // shown in the status line.
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
  const Json list = readJsonFile(file);
  std::vector<CueFrame> frames;
  for (const Json &item : list) {
    const QString text = stringValue(item.at("text"), "text");
    // Each frame's painter captures the text by value, so it stays valid after the loop and while
    // the render runs asynchronously.
    frames.push_back({item.at("startMs").get<qint64>(), item.at("endMs").get<qint64>(),
                      [text](QPainter &painter, QSizeF size) { paintSubtitle(painter, size, text, kDefaultStyle); }});
  }
  return frames;
}

}  // namespace

BurnInBenchTab::BurnInBenchTab(const QString &dataDir, QWidget *parent)
    : QWidget(parent),
      _dataDir(dataDir),
      _instructions(new QLabel),
      _videos(new QComboBox),
      _progress(new QProgressBar),
      _cancel(new QPushButton),
      _export(new QPushButton(QStringLiteral("Xuất MP4 có phụ đề"))),
      _status(new QLabel) {
  auto *column = new QVBoxLayout(this);
  column->setSpacing(12);
  // Plain text, so "<tên>" appears literally instead of being taken as a rich-text tag.
  _instructions->setText(QStringLiteral("Đẩy <tên>.mp4 và <tên>.segments.json vào:\n") + dataDir);
  _instructions->setTextFormat(Qt::PlainText);
  _instructions->setWordWrap(true);
  setTextRole(_instructions, TextRole::bodySmall);
  column->addWidget(_instructions);
  auto *row = new QHBoxLayout;
  auto *label = new QLabel(QStringLiteral("Video"));
  label->setBuddy(_videos);
  _videos->setAccessibleName(QStringLiteral("Video"));
  row->addWidget(label);
  row->addWidget(_videos, 1);
  auto *refresh = new CircleButton("arrow-clockwise", false, 40, QStringLiteral("Làm mới"));
  row->addWidget(refresh);
  column->addLayout(row);
  _progress->setTextVisible(false);
  setButtonVariant(_cancel, "outlined");
  column->addWidget(_progress);
  column->addWidget(_cancel);
  column->addWidget(_export);
  _status->setWordWrap(true);
  _status->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(_status);
  auto *preview = new QLabel(QStringLiteral("Preview kiểu chữ (dùng chung hàm vẽ với export):"));
  setTextRole(preview, TextRole::bodySmall);
  column->addWidget(preview);
  column->addWidget(new StylePreview);
  column->addStretch();

  connect(refresh, &CircleButton::clicked, this, &BurnInBenchTab::rescan);
  connect(_export, &QPushButton::clicked, this, [this] { _run(); });
  connect(_cancel, &QPushButton::clicked, this, [] { VideoEngineClient::cancel(); });
  _poll.setInterval(500);
  // Each tick asks the engine for its progress. The continuation runs on this object's thread
  // through then(this, ...), which makes it safe to touch the widgets and call _follow.
  connect(&_poll, &QTimer::timeout, this, [this] {
    VideoEngineClient::progress().then(this, [this](int64_t percent) {
      _percent = static_cast<int>(percent);
      _follow();
    });
  });
  // The constructor fills the video box and sets the first visibility of every control.
  rescan();
}

QString BurnInBenchTab::status() const { return _status->text(); }

void BurnInBenchTab::rescan() {
  fillFileBox(_videos, burnInVideos(_dataDir));
  _follow();
}

void BurnInBenchTab::_follow() {
  // The instructions show only while no video was found.
  _instructions->setVisible(_videos->count() == 0);
  _videos->setEnabled(!_running);
  _progress->setVisible(_running);
  if (_percent < 0) {
    // A range of 0 to 0 makes Qt draw a busy bar; it covers the probe and render phases, when no
    // percentage is known.
    _progress->setRange(0, 0);
  } else {
    _progress->setRange(0, 100);
    _progress->setValue(_percent);
  }
  _cancel->setVisible(_running);
  _cancel->setText(_percent < 0 ? QStringLiteral("Hủy") : QStringLiteral("Hủy (%1%)").arg(_percent));
  _export->setVisible(!_running);
  // Export stays disabled while nothing is selected, when currentIndex is -1.
  _export->setEnabled(_videos->currentIndex() >= 0);
}

AsyncTask BurnInBenchTab::_run() {
  const QString video = _videos->currentData().toString();
  // The file name gives both the cue folder and the output name; for example, "clip.mp4" leads to
  // "cues_clip.mp4" and "out_clip.mp4" in the data folder.
  const QString name = QFileInfo(video).fileName();
  // _running is set before the first await, so _follow hides the export button and disables the
  // picker, and a second run cannot start.
  _running = true;
  _status->setText(QStringLiteral("Đang render phụ đề…"));
  _follow();
  try {
    const QFuture<ProbeResult> probed = VideoEngineClient::probe(video);
    const ProbeResult info = co_await probed;
    QElapsedTimer renderClock;
    renderClock.start();
    // framesOf runs synchronously before the render starts, so a missing or malformed segments
    // file throws straight into the catch below.
    const QFuture<std::vector<CueImage>> rendered =
        renderCuePngsAsync(QDir(_dataDir).filePath(QStringLiteral("cues_") + name), framesOf(segmentsFileOf(video)),
                           static_cast<int>(info.width), static_cast<int>(info.height));
    const std::vector<CueImage> images = co_await rendered;
    const qint64 renderMs = renderClock.elapsed();
    _status->setText(QStringLiteral("Đang xuất video…"));
    // Polling starts only for the burn phase; until then _percent stays -1 and the bar stays busy.
    _poll.start();
    ChannelValue cues = ChannelValue::array();
    for (const CueImage &image : images) cues.push_back(image.toJson());
    const QString output = QDir(_dataDir).filePath(QStringLiteral("out_") + name);
    const QFuture<ChannelValue> burnt = VideoEngineClient::burnIn(video, output, cues, std::nullopt);
    const ChannelValue reply = co_await burnt;
    // The reply fields are read with defaults, so a missing figure shows as 0 or as empty text
    // rather than failing.
    const double elapsed = reply.value("elapsedMs", 0.0);
    _status->setText(QStringList{
        QStringLiteral("%1x%2 %3 · %4s").arg(info.width).arg(info.height).arg(info.mime).arg(info.durationMs / 1000.0),
        QStringLiteral("Render %1 PNG: %2 ms").arg(images.size()).arg(renderMs),
        QStringLiteral("Xuất: %1 ms (%2× thời lượng)")
            .arg(elapsed)
            .arg(info.durationMs > 0 ? elapsed / double(info.durationMs) : 0.0, 0, 'f', 2),
        QStringLiteral("Output: %1 MB · video %2 · audio %3")
            .arg(reply.value("fileSizeBytes", 0.0) / 1e6, 0, 'f', 1)
            .arg(QString::fromStdString(reply.value("videoEncoder", std::string())),
                 QString::fromStdString(reply.value("audioEncoder", std::string()))),
        QFileInfo(output).fileName()}
                         .join('\n'));
  } catch (const ChannelError &error) {
    // Engine errors show their code and, when there is one, their message.
    _status->setText(
        QStringLiteral("Lỗi: %1 %2")
            .arg(QString::fromStdString(error.code()), QString::fromStdString(error.message().value_or(""))));
  } catch (const std::exception &error) {
    _status->setText(QStringLiteral("Lỗi: ") + error.what());
  }
  // Reached after success or after a caught error: it stops polling and resets _percent to -1, so
  // the next run starts with a busy bar.
  _poll.stop();
  _running = false;
  _percent = -1;
  _follow();
}

}  // namespace vexila
