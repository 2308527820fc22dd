#pragma once

#include "core/async_task.h"
#include "core/project.h"
#include "core/ui/page.h"

#include <memory>

class QPushButton;
class QVBoxLayout;

namespace vexila {

class AppServices;
class EditorSession;
class ErrorBanner;
class PageHeader;
class ProcessingView;
class ProjectJobs;
struct ExportOption;
struct ProcessingInput;

// The screen of one imported video. It owns the project's jobs and shows them: the
// processing view while one runs, a panel to start recognition while the video has no cues,
// and the cues (with the banner of a failed job) once it has some. Its top row goes back
// (not while a job runs), shows "Video" and the length, and offers "Xuất" (also Ctrl+E).
// Opening it cleans the leftovers of interrupted jobs and starts recognition when the video
// has no cues yet.
class ProjectPage : public Page {
  Q_OBJECT

 public:
  ProjectPage(AppServices &services, ProjectPtr project, QWidget *parent = nullptr);
  ~ProjectPage() override;

  bool canLeave() const override;
  bool isBusy() const override;
  void stopWork() override;

  const ProjectPtr &project() const { return _project; }
  ProjectJobs &jobs() const { return *_jobs; }
  // The editing of the cues; none while the video has no cues.
  EditorSession *session() const { return _session.get(); }
  PageHeader *header() const { return _header; }
  QPushButton *exportButton() const { return _export; }
  // The body's present view: one of ProcessingView, NoCuesView, or the cues.
  QWidget *body() const { return _body; }
  ProcessingView *processingView() const;
  ErrorBanner *errorBanner() const { return _banner; }

  // The "Xuất" button: the export panel, then the chosen export; nothing while a job runs,
  // without cues, or while a panel or dialog is open.
  void startExport();
  // "Ngôn ngữ: … · Đổi": the language panel; a chosen language becomes the project's and the
  // one for new projects, and recognition starts in it.
  AsyncTask changeLanguage();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  enum class View { none, running, noCues, cues };

  void _refresh();
  void _onJobEnded();
  void _showView(View view);
  QWidget *_cuesView();
  ProcessingInput _processingInput() const;
  void _exportVideo(const ExportOption &option);
  void _exportSrt();

  AppServices &_services;
  ProjectPtr _project;
  std::unique_ptr<ProjectJobs> _jobs;
  std::unique_ptr<EditorSession> _session;
  PageHeader *_header;
  QPushButton *_export;
  QVBoxLayout *_layout;
  QWidget *_body = nullptr;
  ErrorBanner *_banner = nullptr;
  View _view = View::none;
  bool _opened = false;
  bool _wasRunning = false;
  Segments _cuesBeforeJob;
};

}  // namespace vexila
