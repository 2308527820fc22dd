/*
 * Manages the model files of one data directory: their paths, presence by size, digest checks and
 * downloads. download either installs an already complete part file or starts an HTTP fetch that
 * resumes from the part file's current size. A successful fetch leads to installPartFile on a
 * worker thread, which hashes, syncs and renames the part file onto the model path. preferred
 * reads the chosen name through the injected callback and falls back to catalogue order.
 */
#include "speech/model_store.h"

#include "speech/file_digest.h"
#include "speech/http_download.h"
#include "speech/worker_thread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vexila {

namespace {

// Makes the part file's bytes durable, so that a crash never leaves a model file that
// names a file whose content was not yet written.
void syncToDisk(const QString &path) {
  // A failed open skips the sync silently, and the caller's rename goes ahead all the same.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::close(fd);
}

// On a worker thread: a complete part file whose digest matches becomes the model; any
// other part file is deleted.
std::optional<DownloadError> installPartFile(const QString &part, const QString &target, const QString &sha256,
                                             const WorkerThread &worker) {
  const std::optional<QString> digest = fileSha256Hex(part, [&worker] { return worker.stopRequested(); });
  // The stop is checked after hashing whatever the digest came out as, so a stopped check reports
  // cancelled rather than corrupt and keeps the part file for a later resume.
  if (worker.stopRequested()) return cancelledDownload();
  // Any mismatch deletes the part file, so the next download starts again from byte zero.
  if (digest != sha256) {
    QFile::remove(part);
    return corruptDownload();
  }
  syncToDisk(part);
  // On POSIX, std::rename replaces an existing target in one step, so a model file of the wrong
  // size is simply overwritten.
  if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0)
    return failedDownload(QStringLiteral("Không lưu được model: ") + QString::fromLocal8Bit(std::strerror(errno)));
  return std::nullopt;
}

}  // namespace

ModelStore::ModelStore(QString directory, ChosenModel chosen, ModelCatalogue catalogue)
    : _directory(std::move(directory)), _chosen(std::move(chosen)), _catalogue(std::move(catalogue)) {}

QString ModelStore::path(const ModelInfo &model) const { return _directory + QLatin1Char('/') + model.file; }

QString ModelStore::partPath(const ModelInfo &model) const { return path(model) + QStringLiteral(".part"); }

bool ModelStore::has(const ModelInfo &model) const {
  const QFileInfo file(path(model));
  return file.isFile() && file.size() == model.sizeBytes;
}

bool ModelStore::intact(const ModelInfo &model, const std::function<bool()> &shouldStop) const {
  if (model.sha256.isEmpty()) return true;
  return fileSha256Hex(path(model), shouldStop) == model.sha256;
}

std::optional<ModelInfo> ModelStore::preferred() const {
  if (const std::optional<QString> chosen = _chosen ? _chosen() : std::nullopt) {
    for (const ModelInfo &model : _catalogue.models)
      if (model.file == *chosen && has(model)) return model;
  }
  for (const ModelInfo &model : _catalogue.models)
    if (has(model)) return model;
  return std::nullopt;
}

void ModelStore::download(const ModelInfo &model, QObject *owner, ModelDownloadCallbacks callbacks) const {
  QDir().mkpath(_directory);
  const QString part = partPath(model);
  const qint64 total = model.sizeBytes;
  qint64 have = QFileInfo(part).size();
  // A part file larger than the catalogue size cannot be resumed, so it is discarded and the fetch
  // starts at zero; a missing part file reads as size 0.
  if (have > total) {
    QFile::remove(part);
    have = 0;
  }

  // Captures copied values only, not the store, so the install can run from later callbacks.
  auto install = [owner, part, target = path(model), sha256 = model.sha256, done = callbacks.done] {
    runInBackground(
        owner, [=](const WorkerThread &worker) { return installPartFile(part, target, sha256, worker); }, done);
  };
  // A part file already at full size is hashed and installed without touching the network.
  if (have == total) {
    install();
    return;
  }

  HttpDownloadCallbacks fetch;
  if (callbacks.onProgress)
    fetch.onProgress = [onProgress = callbacks.onProgress, total](qint64 now) { onProgress(now, total); };
  fetch.finished = [install, part, done = callbacks.done](std::optional<DownloadError> error) {
    if (!error) return install();
    // Only a corrupt fetch discards the part file; other failures keep it, so the next call
    // resumes from its size.
    if (error->kind == DownloadError::Kind::Corrupt) QFile::remove(part);
    done(error);
  };
  startHttpDownload({model.url, part, have, total}, callbacks.cancelled, owner, std::move(fetch));
}

void ModelStore::deleteModel(const ModelInfo &model) const {
  QFile::remove(path(model));
  QFile::remove(partPath(model));
}

void ModelStore::removeRetiredPhoWhisper() const {
  for (const QString &file : retiredModelFiles()) {
    QFile::remove(_directory + QLatin1Char('/') + file);
    QFile::remove(_directory + QLatin1Char('/') + file + QStringLiteral(".part"));
  }
}

}  // namespace vexila
