// libFuzzer target: the settings file and the user's dictionary, read from a real file as the
// application reads them, must give the defaults or an empty dictionary for anything damaged.
#include "core/app_settings.h"
#include "speech/dictionary.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

const QTemporaryDir &folder() {
  static const QTemporaryDir dir;
  return dir;
}

void writeFile(const QString &path, const uint8_t *data, size_t size) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  file.write(reinterpret_cast<const char *>(data), qint64(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace vexila;
  const QString dir = folder().path();
  writeFile(dir + "/settings.json", data, size);
  const AppSettings settings(dir);
  (void)settings.themeMode();
  (void)settings.model();
  (void)settings.language();
  writeFile(dir + "/dictionary.json", data, size);
  try {
    (void)Dictionary(dir).load();
  } catch (const JsonTypeError &) {
    // a JSON value of another shape than the dictionary's: reported, as the reader promises
  }
  return 0;
}
