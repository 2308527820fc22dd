#pragma once

#include "core/project.h"

#include <QFuture>
#include <QList>
#include <QString>

namespace vexila {

// Keeps every project in a folder of its own, named by the project's id, under "projects"
// in the data folder. File-system failures reach the caller as std::filesystem_error (a
// std::system_error); a new project's folder is removed again when making it fails.
class ProjectStore {
 public:
  explicit ProjectStore(const QString &dataDir);

  QString root() const { return _root; }

  // Every readable project, newest first. A folder without a project file, or whose file
  // cannot be read or is not a valid project, is left out. What killed jobs and writes left
  // in a listed project's folder is removed. Reads on the calling thread.
  QList<ProjectPtr> list() const;
  // A quick first glimpse of `list`: at most `count` projects, those made last as their folder
  // names tell (each is named by the time it was made), newest first. Reads only their files.
  QList<ProjectPtr> listNewest(int count) const;
  // A new project of the video at `path`, copied into the project as "source.mp4".
  QFuture<ProjectPtr> create(const QString &path, const QString &language) const;
  // The newest project of that YouTube video, or a new one.
  QFuture<ProjectPtr> openYoutube(const QString &videoId, const QString &language) const;
  // A copy of the project with its video and thumbnail, named after it with " (bản sao)".
  QFuture<ProjectPtr> duplicate(const Project &project) const;
  // Removes the project's folder with everything in it.
  QFuture<void> remove(const Project &project) const;

 private:
  QStringList _folders() const;
  QList<ProjectPtr> _read(const QStringList &folders) const;

  QString _root;
};

}  // namespace vexila
