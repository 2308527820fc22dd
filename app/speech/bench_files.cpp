/*
 * Finds the developer's test files in one folder for the measuring tools. Every lookup starts from
 * the same sorted list of full paths, so the choices stay the same from run to run. keptChoice
 * lets a screen keep its selection when that list is read again.
 */
#include "speech/bench_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace vexila {

namespace {

QStringList sortedFiles(const QString &directory) {
  QStringList paths;
  const QDir dir(directory);
  // Hidden files are listed too. Sorting is done afterwards on the full paths, by UTF-16 code
  // units rather than locale order.
  for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted)) paths << dir.filePath(name);
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

WhisperBenchFiles whisperBenchFiles(const QString &directory) {
  WhisperBenchFiles files;
  const QStringList paths = sortedFiles(directory);
  for (const QString &path : paths) {
    // Only the file name is matched, and the first hit in sorted order wins. That file is then
    // kept out of the models even when it ends in .bin.
    if (QFileInfo(path).fileName().contains(QStringLiteral("silero"))) {
      files.voiceActivity = path;
      break;
    }
  }
  for (const QString &path : paths) {
    if (path.endsWith(QStringLiteral(".bin")) && path != files.voiceActivity) files.models << path;
    if (path.endsWith(QStringLiteral(".wav"))) files.audio << path;
  }
  return files;
}

QString segmentsFileOf(const QString &video) {
  // For example "a/clip_hevc.mp4" becomes "a/clip.segments.json", while a name not ending in .mp4
  // comes back unchanged.
  static const QRegularExpression suffix(QStringLiteral("(_h264|_hevc)?\\.mp4$"));
  return QString(video).replace(suffix, QStringLiteral(".segments.json"));
}

QStringList burnInVideos(const QString &directory) {
  QStringList videos;
  for (const QString &path : sortedFiles(directory)) {
    if (!path.endsWith(QStringLiteral(".mp4")) || path.contains(QStringLiteral("/out_"))) continue;
    if (QFileInfo(segmentsFileOf(path)).isFile()) videos << path;
  }
  return videos;
}

std::optional<QString> keptChoice(const std::optional<QString> &current, const QStringList &listed) {
  if (current && listed.contains(*current)) return current;
  if (listed.isEmpty()) return std::nullopt;
  return listed.first();
}

}  // namespace vexila
