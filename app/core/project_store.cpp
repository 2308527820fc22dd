#include "core/project_store.h"

#include "core/atomic_file.h"
#include "core/json_file.h"
#include "core/project_leftovers.h"
#include "core/run_async.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <filesystem>

namespace vexila {

namespace fs = std::filesystem;

namespace {

fs::path pathOf(const QString &path) { return fs::path(path.toStdString()); }

const QString kYoutubePrefix = QStringLiteral("yt_");  // before a YouTube project's folder name

// Makes a new project folder named `prefix` + `number`, taking the next number when that
// name is taken (two projects made within one clock tick), and returns its name.
QString claimFolder(const QString &root, const QString &prefix, qint64 number) {
  fs::create_directories(pathOf(root));
  while (!fs::create_directory(pathOf(QDir(root).filePath(prefix + QString::number(number))))) ++number;
  return prefix + QString::number(number);
}

// When the project in folder `name` was made, in ms since the epoch, as `claimFolder` named it
// (YouTube projects in microseconds after "yt_"); 0 for a name it did not give.
qint64 madeAtMs(const QString &name) {
  const bool youtube = name.startsWith(kYoutubePrefix);
  bool number = false;
  const qint64 value = QStringView(name).mid(youtube ? kYoutubePrefix.size() : 0).toLongLong(&number);
  if (!number) return 0;
  return youtube ? value / 1000 : value;
}

ProjectPtr readProject(const QString &dir) {
  QFile file(QDir(dir).filePath("project.json"));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  try {
    auto project = std::make_shared<Project>(Project::fromJson(dir, readJsonFile(file)));
    removeLeftovers(dir);
    return project;
  } catch (const std::exception &) {
    return nullptr;  // not JSON, past the limits, or not a valid project: left out of the list
  }
}

// A new project's first save. Written in the worker itself: waiting there for the
// thread pool's `save` could stall when every pool thread waits the same way.
ProjectPtr saved(ProjectPtr project) {
  writeFileAtomically(project->filePath(), project->encode());
  return project;
}

// The project that `make` makes in the new folder `dir`. When making it fails the folder goes
// again: half made, it would hold a partial video without a project file, which no list shows.
template <typename Make>
ProjectPtr madeOrRemoved(const QString &dir, Make make) {
  try {
    return make();
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(pathOf(dir), ignored);
    throw;
  }
}

void copyFile(const QString &from, const QString &to) {
  fs::copy_file(pathOf(from), pathOf(to), fs::copy_options::overwrite_existing);
}

}  // namespace

ProjectStore::ProjectStore(const QString &dataDir) : _root(QDir(dataDir).filePath("projects")) {}

QStringList ProjectStore::_folders() const {
  return QDir(_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
}

QList<ProjectPtr> ProjectStore::_read(const QStringList &folders) const {
  QList<ProjectPtr> projects;
  const QDir root(_root);
  for (const QString &name : folders) {
    if (ProjectPtr project = readProject(root.filePath(name))) projects.append(std::move(project));
  }
  std::sort(projects.begin(), projects.end(),
            [](const ProjectPtr &a, const ProjectPtr &b) { return a->createdAt > b->createdAt; });
  return projects;
}

QList<ProjectPtr> ProjectStore::list() const { return _read(_folders()); }

QList<ProjectPtr> ProjectStore::listNewest(int count) const {
  QStringList folders = _folders();
  const auto later = [](const QString &a, const QString &b) { return madeAtMs(a) > madeAtMs(b); };
  const auto end = folders.begin() + std::min<qsizetype>(count, folders.size());
  std::partial_sort(folders.begin(), end, folders.end(), later);
  return _read(QStringList(folders.begin(), end));
}

QFuture<ProjectPtr> ProjectStore::create(const QString &path, const QString &language) const {
  return runAsync([root = _root, path, language] {
    const Timestamp now = currentTimestamp();
    const QString id = claimFolder(root, "", millisecondsSinceEpoch(now));
    auto project = std::make_shared<Project>(id, QDir(root).filePath(id), now, language);
    return madeOrRemoved(project->dir, [&] {
      copyFile(path, QDir(project->dir).filePath("source.mp4"));
      return saved(project);
    });
  });
}

QFuture<ProjectPtr> ProjectStore::openYoutube(const QString &videoId, const QString &language) const {
  for (const ProjectPtr &project : list()) {
    if (project->youtubeId == videoId) return QtFuture::makeReadyFuture(project);
  }
  return runAsync([root = _root, videoId, language] {
    const Timestamp now = currentTimestamp();
    const QString id = claimFolder(root, kYoutubePrefix, microsecondsSinceEpoch(now));
    auto project = std::make_shared<Project>(id, QDir(root).filePath(id), now, language);
    project->youtubeId = videoId;
    project->name = "Video YouTube";
    return madeOrRemoved(project->dir, [&] { return saved(project); });
  });
}

QFuture<ProjectPtr> ProjectStore::duplicate(const Project &project) const {
  // The copy's file is taken now, on the calling thread, while the source cannot change.
  Json json = project.toJson();
  const QString title = project.title();
  const QString sourceDir = project.dir;
  const bool hasVideo = !project.youtubeId;
  return runAsync([root = _root, json = std::move(json), title, sourceDir, hasVideo]() mutable {
    const Timestamp now = currentTimestamp();
    const QString id = claimFolder(root, "", millisecondsSinceEpoch(now));
    const QDir from(sourceDir);
    const QDir to(QDir(root).filePath(id));
    return madeOrRemoved(to.path(), [&] {
      if (hasVideo) copyFile(from.filePath("source.mp4"), to.filePath("source.mp4"));
      if (QFile::exists(from.filePath("thumb.jpg"))) copyFile(from.filePath("thumb.jpg"), to.filePath("thumb.jpg"));
      json["id"] = id.toStdString();
      json["createdAt"] = isoLocalText(now).toStdString();
      json["exportPath"] = nullptr;
      json["name"] = (title + QString::fromUtf8(" (bản sao)")).toStdString();
      return saved(std::make_shared<Project>(Project::fromJson(to.path(), Json::parse(json.dump()))));
    });
  });
}

QFuture<void> ProjectStore::remove(const Project &project) const {
  return runAsync([dir = project.dir] { fs::remove_all(pathOf(dir)); });
}

}  // namespace vexila
