#pragma once

// The test files a developer copies into the data folder for the measuring tools.

#include <QString>
#include <QStringList>

#include <optional>

namespace vexila {

struct WhisperBenchFiles {
  QStringList models;                    // "*.bin", the voice-activity file excepted
  std::optional<QString> voiceActivity;  // the first name holding "silero"
  QStringList audio;                     // "*.wav"
};

// Full paths of the plain files of `directory`, sorted, by kind.
WhisperBenchFiles whisperBenchFiles(const QString &directory);

// The segments file beside a test video: "clip_h264.mp4" and "clip.mp4" both pair with
// "clip.segments.json".
QString segmentsFileOf(const QString &video);

// The test videos of `directory`, sorted: "*.mp4" with a segments file beside them, never an
// output of the tool ("out_*").
QStringList burnInVideos(const QString &directory);

// `current` when it is still among `listed`, else the first listed, else none.
std::optional<QString> keptChoice(const std::optional<QString> &current, const QStringList &listed);

}  // namespace vexila
