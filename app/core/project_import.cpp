#include "core/project_import.h"

#include "core/async_task.h"
#include "core/project_store.h"
#include "core/user_error.h"
#include "core/video_engine_client.h"

#include <QDir>

#include <memory>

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

AsyncTask importInto(QString path, QString language, QString dataDir, std::shared_ptr<ProjectPtr> created) {
  const QFuture<ProjectPtr> copied = ProjectStore(dataDir).create(path, language);
  *created = co_await copied;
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
