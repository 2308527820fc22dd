#include "core/project_import.h"

#include "core/async_task.h"
#include "core/project_store.h"
#include "core/user_error.h"
#include "core/video_engine_client.h"
#include "core/write_failure.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <memory>
#include <system_error>

namespace vexila {

namespace {

AsyncTask checkInto(QString path, QString dataDir, std::shared_ptr<QList<InputIssue>> issues) {
  VideoInfo info;
  qint64 freeBytes = 0;
  try {
    const QFuture<VideoInfo> inspected = VideoEngineClient::inspect(path);
    info = co_await inspected;
    const QFuture<int64_t> measured = VideoEngineClient::freeBytes(dataDir);
    freeBytes = co_await measured;
  } catch (const ChannelError &) {
    throw UserError(unreadableVideoText());
  }
  *issues = checkInput(info, freeBytes);
}

// A failed copy of the video. Some file systems report a full disk met while copying as an
// input/output error, so a disk with less room left than the video counts as full too.
QString copyFailureText(const std::exception &error, const QString &path, const QString &dataDir) {
  if (isNoSpace(error) || QStorageInfo(dataDir).bytesAvailable() < QFileInfo(path).size()) return noSpaceText();
  return writeFailureText(error, QStringLiteral("video vào dự án mới"));
}

AsyncTask importInto(QString path, QString language, QString dataDir, std::shared_ptr<ProjectPtr> created) {
  const QFuture<ProjectPtr> copied = ProjectStore(dataDir).create(path, language);
  try {
    *created = co_await copied;
  } catch (const std::system_error &e) {
    throw UserError(copyFailureText(e, path, dataDir));
  }
  const Project &project = **created;
  try {
    const QFuture<bool> thumbnail =
        VideoEngineClient::thumbnail(QDir(project.dir).filePath("source.mp4"), project.thumbPath());
    co_await thumbnail;
  } catch (const std::exception &) {
    // A project without a thumbnail shows a placeholder; nothing is lost.
  }
}

}  // namespace

QString unreadableVideoText() { return QStringLiteral("Không mở được video này. Hãy thử lưu vào máy rồi chọn lại."); }

QFuture<QList<InputIssue>> checkImport(const QString &path, const QString &dataDir) {
  auto issues = std::make_shared<QList<InputIssue>>();
  return checkInto(path, dataDir, issues).future.then([issues] { return *issues; });
}

QFuture<ProjectPtr> importProject(const QString &path, const QString &language, const QString &dataDir) {
  auto created = std::make_shared<ProjectPtr>();
  return importInto(path, language, dataDir, created).future.then([created] { return *created; });
}

}  // namespace vexila
