#pragma once
// The editor screen as the project page shows it, for the images of the editor and its sheets:
// a project made in the gallery's data folder with an ffmpeg-made clip as its video.

#include "core/project.h"
#include "core/project_jobs.h"
#include "core/ui/page.h"
#include "subtitles/editor_session.h"

#include <QSize>

class QAbstractButton;

namespace vexila {

class AppServices;
class EditorScreen;
struct GalleryContext;

// A project named by the next free id in the store, its "source.mp4" a 12-second test clip of
// `size`; the caller fills in the cues and saves it.
ProjectPtr clipProject(const QString &dataDir, QSize size, const QString &language = QStringLiteral("vi"));

// The project page's part for these images: it owns the session and the jobs and shows the
// editor.
class EditorHost : public Page {
 public:
  EditorHost(AppServices &services, ProjectPtr project);
  // The editor and its views go before the session and jobs they read.
  ~EditorHost() override;
  EditorSession &session() { return _session; }
  EditorScreen *editor;

 private:
  EditorSession _session;
  ProjectJobs _jobs;
};

// The editor on `project` (saved first), paused at `ms` once its video is ready.
EditorHost *openEditor(GalleryContext &c, ProjectPtr project, qint64 ms);
// Runs the event loop for `ms`, so that pictures arrive and animations end.
void wait(int ms);
// The button that assistive technology calls `name`, or none.
QAbstractButton *buttonNamed(QWidget *root, const QString &name);

}  // namespace vexila
