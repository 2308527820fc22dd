/*
 * Builds and drives the screen of one project. The constructor lays out the top row, wires Ctrl+E
 * and the export button to startExport and the jobs' changed signal to _refresh, and makes an
 * editor session when the project already has cues. _refresh is the hub: it detects a job starting
 * or ending by comparing `running` with `_wasRunning`, copies the cues at a start, and chooses the
 * body view that _showView builds. _showView deletes the old body and resets `_banner`, since the
 * banner lives inside the cues view. The first show cleans temporary leftovers and starts
 * recognition for a project without cues.
 */
#include "core/ui/project_page.h"

#include "core/app_services.h"
#include "core/app_settings.h"
#include "core/project_jobs.h"
#include "core/ui/circle_button.h"
#include "core/ui/error_banner.h"
#include "core/ui/export_panel.h"
#include "core/ui/icons.h"
#include "core/ui/language_picker.h"
#include "core/ui/no_cues_view.h"
#include "core/ui/overlay.h"
#include "core/ui/page_header.h"
#include "core/ui/processing_view.h"
#include "core/ui/share_panel.h"
#include "core/ui/theme.h"
#include "core/ui/toast.h"
#include "core/user_error.h"
#include "core/write_failure.h"
#include "subtitles/editor_session.h"
#include "subtitles/time_texts.h"
#include "subtitles/ui/editor_screen.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace vexila {

namespace {

QString titleOf(const Project &project) {
  // A positive length gives "Video " followed by its clock text; a zero or negative length falls
  // back to "Dự án".
  return project.durationMs > 0 ? "Video " + clockText(project.durationMs) : QStringLiteral("Dự án");
}

}  // namespace

// The jobs and the header read `_project`, not the moved-from parameter; this works because
// `_project` is declared before `_jobs` and `_header`, and members are initialised in declaration
// order.
ProjectPage::ProjectPage(AppServices &services, ProjectPtr project, QWidget *parent)
    : Page(titleOf(*project), parent),
      _services(services),
      _project(std::move(project)),
      _jobs(std::make_unique<ProjectJobs>(_project, services.models(), services.dataDir())),
      _header(new PageHeader(titleOf(*_project))),
      _export(new QPushButton(QStringLiteral("Xuất"))),
      _layout(new QVBoxLayout(this)) {
  setThemedIcon(_export, "export", 18, &AppColors::onInk);
  _export->setToolTip(QStringLiteral("Xuất (Ctrl+E)"));
  _export->setAccessibleName(QStringLiteral("Xuất"));
  auto *top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(_header, 1);
  top->addWidget(_export);
  _layout->setContentsMargins(20, 16, 20, 12);
  _layout->setSpacing(12);
  _layout->addLayout(top);

  // The whole window's key while this page is shown (the navigator holds the focus between
  // controls); a hidden page's shortcut does not fire.
  auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
  shortcut->setContext(Qt::WindowShortcut);
  connect(shortcut, &QShortcut::activated, this, &ProjectPage::startExport);
  connect(_export, &QPushButton::clicked, this, &ProjectPage::startExport);
  connect(_jobs.get(), &ProjectJobs::changed, this, &ProjectPage::_refresh);
  connect(_jobs.get(), &ProjectJobs::toast, this, [this](const QString &text) { showToast(this, text); });
  // A project that already has cues gets its session here, so the first _refresh can build the
  // cues view over it; otherwise _onJobEnded creates it once a job yields cues.
  if (_project->transcribed()) _session = std::make_unique<EditorSession>(_project);
  // Builds the first body view from the present job state.
  _refresh();
}

ProjectPage::~ProjectPage() {
  // The views over the session go before it.
  delete _body;
  _body = nullptr;
}

// Leaving is refused while a job runs, matching the inactive back button.
bool ProjectPage::canLeave() const { return !_jobs->running(); }
bool ProjectPage::isBusy() const { return _jobs->running(); }
void ProjectPage::stopWork() { _jobs->cancel(); }

// Null unless the body is the running view.
ProcessingView *ProjectPage::processingView() const { return qobject_cast<ProcessingView *>(_body); }

void ProjectPage::showEvent(QShowEvent *event) {
  Page::showEvent(event);
  // `_opened` limits the cleaning and the automatic recognition to the first show; later shows do
  // nothing more.
  if (_opened) return;
  _opened = true;
  _jobs->cleanTemp();
  if (!_project->transcribed()) _jobs->transcribe();
}

void ProjectPage::_refresh() {
  const bool running = _jobs->running();
  // The cues are copied when a job starts, so its end can tell whether it changed them.
  if (running && !_wasRunning) _cuesBeforeJob = _project->segments;
  // This runs before the view switch below, so the session exists, or has been reloaded, by the
  // time the cues view is built over it.
  if (!running && _wasRunning) _onJobEnded();
  _wasRunning = running;

  _header->setTitle(titleOf(*_project));
  _header->backButton()->setActive(!running);
  _export->setVisible(!running && _project->transcribed());
  if (running) {
    _showView(View::running);
    // The running view is built only when the view changes; each later refresh pushes fresh
    // progress into the existing one.
    processingView()->setInput(_processingInput());
  } else {
    // The no-cues view is rebuilt on every refresh outside a job (see _showView), so its texts
    // pick up a new error.
    _showView(_project->transcribed() ? View::cues : View::noCues);
  }
  // `_banner` is set only while the cues view is shown; every other view leaves it null.
  if (_banner) {
    _banner->setVisible(_jobs->error().has_value());
    _banner->setMessage(_jobs->error().value_or(QString()));
  }
}

// A job may have replaced the cues (recognition, translation): the editing starts over from
// what the project now holds.
void ProjectPage::_onJobEnded() {
  // Without cues no session is made or reloaded, and the no-cues view shows instead.
  if (!_project->transcribed()) return;
  // The first recognition creates the session; an existing session reloads only if the cues differ
  // from the copy taken at the job's start, so a job that left them alone keeps the session as it
  // was.
  if (!_session) {
    _session = std::make_unique<EditorSession>(_project);
  } else if (_project->segments != _cuesBeforeJob) {
    _session->reload();
  }
}

ProcessingInput ProjectPage::_processingInput() const {
  const Project &project = *_project;
  // A zero or negative height gives an aspect of 0.0 instead of dividing by zero; 1920×1080 gives
  // about 1.78.
  return {project.thumbPath(), project.height > 0 ? double(project.width) / project.height : 0.0,
          _jobs->steps(),      _jobs->stepIndex(),
          _jobs->percent(),    _jobs->subtitle()};
}

void ProjectPage::_showView(View view) {
  // The no-cues panel is made again each time: its texts follow the error and the language.
  if (view == _view && view != View::noCues) return;
  // Focus is checked before the old body is deleted, so it can be moved into the new body instead
  // of being lost.
  const bool hadFocus = _body && _body->isAncestorOf(focusWidget());
  // On the first call `_body` is null, and deleting null does nothing.
  delete _body;
  // The banner belonged to the old cues view and is gone with it; only _cuesView sets it again.
  _banner = nullptr;
  _view = view;
  switch (view) {
    case View::running: {
      auto *processing = new ProcessingView(_processingInput());
      connect(processing, &ProcessingView::cancelRequested, _jobs.get(), &ProjectJobs::cancel);
      _body = processing;
      break;
    }
    case View::noCues: {
      auto *empty = new NoCuesView(*_project, _jobs->error());
      connect(empty, &NoCuesView::startRequested, _jobs.get(), [this] { _jobs->transcribe(); });
      connect(empty, &NoCuesView::languageRequested, this, &ProjectPage::changeLanguage);
      _body = empty;
      break;
    }
    case View::cues:
      _body = _cuesView();
      break;
    case View::none:
      // View::none leaves no body and adds nothing to the layout.
      _body = nullptr;
      return;
  }
  _layout->addWidget(_body, 1);
  // The running view always takes the focus; the other views take it only if the old body had it.
  if (hadFocus || view == View::running) {
    if (QWidget *first = firstTabStop(_body)) first->setFocus();
  }
}

QWidget *ProjectPage::_cuesView() {
  auto *view = new QWidget;
  auto *column = new QVBoxLayout(view);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // The banner starts with the present error; _refresh then sets its visibility and message.
  _banner = new ErrorBanner(_jobs->error().value_or(QString()));
  connect(_banner, &ErrorBanner::dismissed, _jobs.get(), &ProjectJobs::clearError);
  column->addWidget(_banner);
  // The editor screen holds the session by reference, which is why the destructor deletes the body
  // before `_session` is destroyed.
  column->addWidget(new EditorScreen(*_session, *_jobs), 1);
  return view;
}

void ProjectPage::startExport() {
  // Ctrl+E stays active while the button is hidden, so the same conditions are checked here: no
  // running job, cues present, and no open overlay.
  if (_jobs->running() || !_project->transcribed() || openOverlay(this)) return;
  pickExport(this, *_project, [this](std::optional<ExportChoice> choice) {
    // A panel closed without a choice does nothing.
    if (!choice) return;
    switch (choice->kind) {
      case ExportChoice::Kind::last:
        // The last export is shown again only if the project still has an export path.
        if (_project->exportPath) showSharePanel(this, *_project->exportPath, _jobs->stats());
        break;
      case ExportChoice::Kind::srt:
        _exportSrt();
        break;
      case ExportChoice::Kind::video:
        _exportVideo(choice->option);
        break;
    }
  });
}

void ProjectPage::_exportVideo(const ExportOption &option) {
  _jobs->exportMp4(option).then(this, [this] {
    // The share panel appears only for an export that finished without being stopped or failing,
    // left a path, and only while the page is still shown.
    if (!isVisible() || _jobs->stopped() || _jobs->error() || !_project->exportPath) return;
    showSharePanel(this, *_project->exportPath, _jobs->stats());
  });
}

void ProjectPage::_exportSrt() {
  try {
    // A UserError from writing the subtitles becomes a toast; other exceptions pass through.
    shareExportedFile(this, _jobs->exportSubtitles(SubtitleFormat::srt));
  } catch (const UserError &error) {
    showToast(this, error.message());
  }
}

AsyncTask ProjectPage::changeLanguage() {
  // Does nothing while a job runs or an overlay is open.
  if (_jobs->running() || openOverlay(this)) co_return;
  const QFuture<std::optional<QString>> picked = pickLanguage(this, _project->language);
  const std::optional<QString> language = co_await picked;
  // A job may have started while the panel was open; this check keeps the choice from starting a
  // second one.
  if (!language || _jobs->running()) co_return;
  // The language is set in memory before saving, so it holds even if the save fails.
  _project->language = *language;
  try {
    _services.settings().setLanguage(*language);
    const QFuture<void> saved = _project->save();
    co_await saved;
  } catch (const std::exception &error) {
    // The new language holds for this run either way; recognition saves the project again.
    showToast(this, writeFailureText(error, QStringLiteral("ngôn ngữ")));
  }
  // Recognition starts whether or not the settings and the save succeeded.
  _jobs->transcribe();
}

}  // namespace vexila
