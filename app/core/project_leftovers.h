#pragma once

#include <QString>

namespace vexila {

// Held by a running job on its project folder (an advisory lock on the folder itself), so
// that a folder whose job is still at work, in this process or another, is told apart from
// one whose job was killed. The lock goes with the job, or with its process.
class ProjectJobLock {
 public:
  explicit ProjectJobLock(const QString &projectDir);
  ~ProjectJobLock();
  ProjectJobLock(const ProjectJobLock &) = delete;
  ProjectJobLock &operator=(const ProjectJobLock &) = delete;

 private:
  int _fd;
};

// The working files of a job: the extracted audio, the cue images and the export in progress.
inline const QString kAudioFile = QStringLiteral("audio.f32");
inline const QString kCuesFolder = QStringLiteral("cues");
inline const QString kExportTmpFile = QStringLiteral("subtitled.tmp.mp4");

// Removes what an interrupted job left in the folder (its working files) unless a job holds
// the folder, and the temporary files of atomic writes that are too old to be in progress.
void removeLeftovers(const QString &projectDir);

// Removes the temporary files of atomic writes in `dir` that are too old to be in progress.
void removeStaleTemporaries(const QString &dir);

}  // namespace vexila
