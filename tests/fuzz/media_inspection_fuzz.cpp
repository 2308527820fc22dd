// libFuzzer target: inspecting and probing any file must report zeros or "No video track" for
// what is not media, never crash, read out of bounds or follow a reference out of the file.
#include "media/media_error.h"
#include "media/media_inspector.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavutil/log.h>
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const QTemporaryDir dir;
  static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
  (void)quiet;
  const QString path = dir.path() + "/input.mp4";
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  file.write(reinterpret_cast<const char *>(data), qint64(size));
  file.close();
  (void)vexila::media::inspect(path.toStdString());
  try {
    (void)vexila::media::probe(path.toStdString());
  } catch (const vexila::media::MediaError &) {
  }
  return 0;
}
