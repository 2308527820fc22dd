// Downloads 200 MB from a local server with our client and with `curl -o`, in the same run,
// and prints the speed ratio (target: ours at least 0.80 of curl) and the memory growth.

#include "bench_timing.h"
#include "event_loop.h"
#include "local_http_server.h"
#include "speech/http_download.h"
#include "speech/model_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

using namespace vexila;

namespace {

// kTotal is 1 MiB × 200 = 209,715,200 bytes, which the report prints as 210 MB because it divides
// by 1e6.
constexpr size_t kBlockBytes = 1 << 20;
constexpr uint64_t kBlocks = 200;
constexpr qint64 kTotal = qint64(kBlockBytes * kBlocks);
constexpr int kRuns = 3;

// The seed is fixed, so every run serves the same bytes. The whole body is this one block, served
// kBlocks times through reply.repeat.
std::string randomBlock() {
  std::mt19937_64 random(42);
  std::string block(kBlockBytes, '\0');
  for (char &byte : block) byte = char(random());
  return block;
}

// Feeds the same block to the hash kBlocks times in a row. The resulting SHA-256 covers the same
// bytes as a body made of that block repeated, and ModelInfo receives it as hex.
QString digestOf(const std::string &block) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (uint64_t i = 0; i < kBlocks; ++i) hash.addData(QByteArrayView(block.data(), qsizetype(block.size())));
  return QString::fromLatin1(hash.result().toHex());
}

// Runs one download with our client into `part`; false when it failed.
bool fetchWithOurClient(const QString &url, const QString &part) {
  // The callbacks capture these locals by reference, so runEventsUntil must return before this
  // function ends.
  QObject owner;
  bool finished = false;
  bool ok = false;
  qint64 reported = 0;
  HttpDownloadCallbacks callbacks;
  callbacks.onProgress = [&](qint64 have) { reported = have; };
  callbacks.finished = [&](std::optional<DownloadError> error) {
    finished = true;
    ok = !error;
    if (error) std::fprintf(stderr, "download failed: %s\n", qPrintable(error->message));
  };
  startHttpDownload({url, part, 0, kTotal}, {}, &owner, callbacks);
  // The client reports only through callbacks on the event loop, so events must be processed here
  // until finished turns true.
  runEventsUntil([&] { return finished; }, 600);
  // Success needs both no error and a last progress value equal to kTotal, so a short body counts
  // as a failure even when finished reports no error.
  return ok && reported == kTotal;
}

}  // namespace

int main() {
  ensureCoreApplication();
  const std::string block = randomBlock();
  LocalHttpServer server;
  HttpReply reply;
  reply.body = block;
  reply.repeat = kBlocks;
  server.route("/model.bin", [reply](const HttpRequest &) { return reply; });
  const std::string url = server.url("/model.bin");

  QTemporaryDir dir(QDir::tempPath() + "/vexila-bench-download-XXXXXX");
  const QString curlTarget = dir.path() + "/curl.bin";
  const QString part = dir.path() + "/ours.bin.part";

  bool ok = true;
  // Each assignment evaluates the call before `&& ok`, so every run still executes after an
  // earlier failure. Any single failure leaves ok false.
  const double curlSeconds = bestOf(kRuns, [&] {
    ok = runCommand("curl -s -o '" + curlTarget.toStdString() + "' '" + url + "'") && ok;
    ok = QFile(curlTarget).size() == kTotal && ok;
    QFile::remove(curlTarget);
  });
  // curl runs in its own process, so any growth in this process's peak between these two readings
  // comes from our client's runs.
  const double memoryBefore = peakResidentMegabytes();
  const double ourSeconds = bestOf(kRuns, [&] {
    ok = fetchWithOurClient(QString::fromStdString(url), part) && ok;
    QFile::remove(part);
  });
  const double memoryAfter = peakResidentMegabytes();

  ModelInfo model{"model.bin", "bench", QString::fromStdString(url), digestOf(block), kTotal, {}};
  ModelCatalogue catalogue;
  catalogue.models = {model};
  const ModelStore store(dir.path(), {}, catalogue);
  const double storeSeconds = secondsOf([&] {
    QObject owner;
    bool finished = false;
    store.download(model, &owner, {{}, {}, [&](std::optional<DownloadError> error) {
                                     finished = true;
                                     ok = !error && ok;
                                   }});
    runEventsUntil([&] { return finished; }, 600);
  });
  // ok also requires the store to report the model as present once its download finishes.
  ok = store.has(model) && ok;

  const double megabytes = double(kTotal) / 1e6;
  std::printf("download of %.0f MB (200 MiB) from 127.0.0.1, best of %d runs\n", megabytes, kRuns);
  std::printf("  curl -o        : %.3f s  (%.0f MB/s)\n", curlSeconds, megabytes / curlSeconds);
  std::printf("  our client     : %.3f s  (%.0f MB/s)\n", ourSeconds, megabytes / ourSeconds);
  // Dividing curl's time by ours gives our speed relative to curl. For example, curl 0.50 s and
  // ours 0.60 s give 0.83, which meets the target.
  std::printf("  speed ratio ours/curl: %.2f  (target >= 0.80)\n", curlSeconds / ourSeconds);
  std::printf("  peak memory: %.1f MB before, %.1f MB after our downloads (growth %.1f MB)\n", memoryBefore,
              memoryAfter, memoryAfter - memoryBefore);
  std::printf("  ModelStore.download (fetch, SHA-256, sync, rename): %.3f s\n", storeSeconds);
  if (!ok) std::printf("  SOME RUNS FAILED\n");
  return ok ? 0 : 1;
}
