// Hashes a 1 GiB file with our SHA-256 and with `sha256sum`, in the same run, and prints the
// time ratio (target: ours no slower than sha256sum × 1.2). The file is made once and kept
// in the build folder.

#include "bench_timing.h"
#include "speech/file_digest.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <random>

using namespace vexila;

namespace {

constexpr qint64 kBlockBytes = 1 << 20;
constexpr qint64 kBlocks = 1024;
constexpr int kRuns = 3;

bool makeFile(const QString &path) {
  if (QFile(path).size() == kBlockBytes * kBlocks) return true;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  std::mt19937_64 random(7);
  QByteArray block(kBlockBytes, Qt::Uninitialized);
  for (qint64 i = 0; i < kBlocks; ++i) {
    for (char &byte : block) byte = char(random());
    if (file.write(block) != block.size()) return false;
  }
  return true;
}

}  // namespace

int main() {
  const QString dir = QStringLiteral(VEXILA_BINARY_DIR "/bench-data");
  QDir().mkpath(dir);
  const QString path = dir + "/digest-1g.bin";
  if (!makeFile(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return 1;
  }
  const std::string command = "sha256sum '" + path.toStdString() + "' > /dev/null";
  runCommand(command);  // brings the file into the page cache for both

  bool ok = true;
  const double referenceSeconds = bestOf(kRuns, [&] { ok = runCommand(command) && ok; });
  std::optional<QString> digest;
  const double ourSeconds = bestOf(kRuns, [&] { digest = fileSha256Hex(path); });
  ok = digest.has_value() && ok;

  std::printf("SHA-256 of 1 GiB (page cache warm), best of %d runs\n", kRuns);
  std::printf("  sha256sum   : %.3f s\n", referenceSeconds);
  std::printf("  ours        : %.3f s\n", ourSeconds);
  std::printf("  time ratio ours/sha256sum: %.2f  (target <= 1.20)\n", ourSeconds / referenceSeconds);
  return ok ? 0 : 1;
}
