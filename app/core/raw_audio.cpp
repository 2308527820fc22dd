/*
 * Reads a headerless float file whole into memory, four bytes per sample.
 */
#include "core/raw_audio.h"

#include <QFile>

#include <stdexcept>

namespace vexila {

std::vector<float> readRawAudio(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  // A trailing partial sample, when the size is not a multiple of 4, is left unread; a short read
  // throws.
  std::vector<float> samples(static_cast<size_t>(file.size() / 4));
  const qint64 bytes = static_cast<qint64>(samples.size() * sizeof(float));
  if (file.read(reinterpret_cast<char *>(samples.data()), bytes) != bytes) {
    throw std::runtime_error("cannot read " + path.toStdString());
  }
  return samples;
}

}  // namespace vexila
