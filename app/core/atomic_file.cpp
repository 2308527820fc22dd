#include "core/atomic_file.h"

#include <QFile>
#include <QHash>
#include <QPromise>
#include <QThreadPool>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vexila {

namespace {

[[noreturn]] void throwFileError(int code, const QString &what, const QString &path) {
  throw std::system_error(code, std::generic_category(), (what + " " + path).toStdString());
}

void writeAndSync(const QString &tempPath, const QByteArray &bytes) {
  QFile file(tempPath);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throwFileError(errno ? errno : EIO, "cannot open", tempPath);
  if (file.write(bytes) != bytes.size() || !file.flush()) throwFileError(errno ? errno : EIO, "cannot write", tempPath);
  if (::fsync(file.handle()) != 0) throwFileError(errno, "cannot flush", tempPath);
  file.close();
}

// Per path: the latest write asked for and not yet started, the callers waiting for it, and
// whether a worker is writing the path. One worker at a time writes a path; it takes the
// latest request each round, so every request older than that one is answered by its write.
struct PathQueue {
  std::mutex lock;
  std::function<QByteArray()> pending;                   // guarded by `lock`
  std::vector<std::shared_ptr<QPromise<void>>> waiting;  // guarded by `lock`
  bool writing = false;                                  // guarded by `lock`
};

PathQueue &queueOf(const QString &path) {
  static std::mutex tableLock;
  static QHash<QString, std::shared_ptr<PathQueue>> table;
  std::lock_guard lock(tableLock);
  auto &entry = table[path];
  if (!entry) entry = std::make_shared<PathQueue>();
  return *entry;
}

// Writes the latest request for `path` until none is left; each write answers every caller
// whose request it took, with its failure if it failed.
void drainQueue(const QString &path, PathQueue &queue) {
  for (;;) {
    std::function<QByteArray()> produce;
    std::vector<std::shared_ptr<QPromise<void>>> answered;
    {
      std::lock_guard lock(queue.lock);
      if (!queue.pending) {
        queue.writing = false;
        return;
      }
      produce = std::exchange(queue.pending, nullptr);
      answered = std::exchange(queue.waiting, {});
    }
    std::exception_ptr failure;
    try {
      writeFileAtomically(path, produce());
    } catch (...) {
      failure = std::current_exception();
    }
    for (const auto &promise : answered) {
      if (failure) promise->setException(failure);
      promise->finish();
    }
  }
}

}  // namespace

void writeFileAtomically(const QString &path, const QByteArray &bytes) {
  const QString tempPath = path + ".tmp";
  try {
    errno = 0;
    writeAndSync(tempPath, bytes);
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0)
      throwFileError(errno, "cannot replace", path);
  } catch (...) {
    QFile::remove(tempPath);
    throw;
  }
}

void moveFileAtomically(const QString &from, const QString &to) {
  const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
  if (std::rename(source.constData(), target.constData()) == 0) return;
  if (errno != EXDEV) throwFileError(errno, "cannot move to", to);
  const QString tempPath = to + ".tmp";
  QFile::remove(tempPath);
  if (!QFile::copy(from, tempPath)) {
    QFile::remove(tempPath);
    throwFileError(EIO, "cannot copy to", tempPath);
  }
  if (std::rename(QFile::encodeName(tempPath).constData(), target.constData()) != 0) {
    const int code = errno;
    QFile::remove(tempPath);
    throwFileError(code, "cannot replace", to);
  }
  QFile::remove(from);
}

QFuture<void> writeFileInOrder(const QString &path, const QByteArray &bytes) {
  return writeFileInOrder(path, [bytes] { return bytes; });
}

QFuture<void> writeFileInOrder(const QString &path, std::function<QByteArray()> produce) {
  PathQueue &queue = queueOf(path);
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  std::lock_guard lock(queue.lock);
  queue.pending = std::move(produce);
  queue.waiting.push_back(std::move(promise));
  if (!queue.writing) {
    queue.writing = true;
    QThreadPool::globalInstance()->start([path, &queue] { drainQueue(path, queue); });
  }
  return future;
}

}  // namespace vexila
