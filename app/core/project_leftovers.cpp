#include "core/project_leftovers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vexila {

namespace {

// An atomic write lasts milliseconds; a temporary file this old belongs to a write that died.
constexpr qint64 kStaleTemporarySeconds = 60;

int openFolder(const QString &dir) {
  return ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// True when no job holds the folder: the exclusive lock is free.
bool noJobHolds(const QString &dir) {
  const int fd = openFolder(dir);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);  // closing releases the lock taken just now
  return free;
}

}  // namespace

ProjectJobLock::ProjectJobLock(const QString &projectDir) : _fd(openFolder(projectDir)) {
  if (_fd >= 0) ::flock(_fd, LOCK_SH);
}

ProjectJobLock::~ProjectJobLock() {
  if (_fd >= 0) ::close(_fd);
}

void removeStaleTemporaries(const QString &dir) {
  const QDateTime staleBefore = QDateTime::currentDateTime().addSecs(-kStaleTemporarySeconds);
  const QDir folder(dir);
  // Our writes make plain files; anything else by that name was put there by someone else.
  for (const QFileInfo &file : folder.entryInfoList({"*.tmp"}, QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
    if (file.lastModified() < staleBefore) QFile::remove(file.filePath());
  }
}

void removeLeftovers(const QString &projectDir) {
  removeStaleTemporaries(projectDir);
  if (!noJobHolds(projectDir)) return;
  const QDir folder(projectDir);
  QFile::remove(folder.filePath(kAudioFile));
  QFile::remove(folder.filePath(kExportTmpFile));
  QDir(folder.filePath(kCuesFolder)).removeRecursively();
}

}  // namespace vexila
