#pragma once

#include "core/async_task.h"
#include "core/project.h"
#include "core/ui/page.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace vexila {

class AppServices;
class CircleButton;
class DownloadCard;
class HomeEmptyState;
class ProjectFilterModel;
class ProjectGridView;
class ProjectListModel;

// "Dự án", the first page: the projects as a grid of cards with a search, the ways to start a
// project, the running model download, the settings; also where a video shared with the
// application (the command line, a drop) becomes a project.
class HomePage : public Page {
  Q_OBJECT

 public:
  explicit HomePage(AppServices &services, QWidget *parent = nullptr);
  ~HomePage() override;

  ProjectListModel *projects() const { return _projects; }
  ProjectGridView *grid() const { return _grid; }
  QLineEdit *searchField() const { return _search; }
  QPushButton *createButton() const { return _create; }
  HomeEmptyState *emptyState() const { return _empty; }
  DownloadCard *downloadCard() const { return _download; }
  CircleButton *settingsButton() const { return _settings; }
  // The text shown when the search matches nothing.
  QLabel *noMatchLabel() const { return _noMatch; }

  // Reads the projects again (off the main thread); the grid follows.
  void reload();
  // The create panel; a chosen source leads on to `createFrom`.
  void create();
  // Checks the video at `path`, makes a project of it and opens it.
  AsyncTask createFrom(QString path);
  // The actions panel of the project shown in row `row` of the grid.
  void showActions(int row);
  // Opens the project's page (the watch page for a YouTube project); the list is read again
  // when it closes.
  void open(const ProjectPtr &project);
  // Opens the project of the YouTube video linked in `text` (a link, or a shared text around
  // one); one at a time: while a YouTube project's page is open, another link is refused. Ctrl+V on this page does the
  // same with the clipboard's text.
  AsyncTask receiveYoutube(QString text);

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void _follow();
  AsyncTask _start();
  AsyncTask _createFromSource(QString source);
  AsyncTask _maybeOnboard();
  // True when a usable model is present, after the models page when none was.
  QFuture<bool> _ensureModel();
  void _openSettings();
  void _importFailed();

  AppServices &_services;
  ProjectListModel *_projects;
  ProjectFilterModel *_filter;
  QPushButton *_create;
  CircleButton *_settings;
  DownloadCard *_download;
  QLineEdit *_search;
  QStackedWidget *_content;
  ProjectGridView *_grid;
  QLabel *_noMatch;
  HomeEmptyState *_empty;
  bool _started = false;
  // Busy with YouTube: a link is being opened, or a YouTube project's page is open.
  bool _youtubeOpening = false;
  QPointer<Page> _youtubePage;
};

}  // namespace vexila
