#include "core/atomic_file.h"

#include "core/run_async.h"

#include <QFile>
#include <QHash>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <unistd.h>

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

// Per path: the number of the latest write asked for, and of the latest one carried out.
struct PathOrder {
  std::atomic<quint64> issued = 0;
  std::mutex writing;
  quint64 attempted = 0;  // guarded by `writing`
};

PathOrder &orderOf(const QString &path) {
  static std::mutex tableLock;
  static QHash<QString, std::shared_ptr<PathOrder>> table;
  std::lock_guard lock(tableLock);
  auto &entry = table[path];
  if (!entry) entry = std::make_shared<PathOrder>();
  return *entry;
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
  PathOrder &order = orderOf(path);
  const quint64 ticket = ++order.issued;
  return runAsync([&order, ticket, path, produce = std::move(produce)] {
    std::lock_guard lock(order.writing);
    if (ticket < order.attempted) return;
    order.attempted = ticket;
    writeFileAtomically(path, produce());
  });
}

}  // namespace vexila
