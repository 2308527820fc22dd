/*
 * Runs the projects page: a list model read from the project store feeds a filter model, the grid
 * shows the filtered rows, and _follow chooses between the grid, the no-match text and the empty
 * state as rows, loading or the query change. The create panel, a shared file or text at start-up,
 * Ctrl+V and the import channel all lead to createFrom or receiveYoutube. Both clear the pages
 * above this one and push the project's page through open. Project and settings pages reload the
 * list when they are destroyed.
 */
#include "core/ui/home_page.h"

#include "core/app_services.h"
#include "core/app_settings.h"
#include "core/import_channel.h"
#include "core/project_import.h"
#include "core/project_list_model.h"
#include "core/ui/circle_button.h"
#include "core/ui/create_panel.h"
#include "core/ui/download_card.h"
#include "core/ui/home_empty_state.h"
#include "core/ui/icons.h"
#include "core/ui/input_check_dialog.h"
#include "core/ui/models_page.h"
#include "core/ui/navigator.h"
#include "core/ui/onboarding_page.h"
#include "core/ui/overlay.h"
#include "core/ui/overlay_result.h"
#include "core/ui/page_closed.h"
#include "core/ui/panel.h"
#include "core/ui/project_actions.h"
#include "core/ui/project_grid_view.h"
#include "core/ui/project_page.h"
#include "core/ui/search_field.h"
#include "core/ui/soft_card.h"
#include "core/ui/theme.h"
#include "core/ui/toast.h"
#include "core/ui/video_picker.h"
#include "core/user_error.h"
#include "core/write_failure.h"
#include "youtube/ui/youtube_link_dialog.h"
#include "youtube/ui/youtube_watch_page.h"
#include "youtube/youtube_video_id.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vexila {

namespace {

// With four projects the field stays hidden and with five it shows; _follow also keeps it while a
// query is typed.
constexpr int kSearchFrom = 5;  // projects from which the search field shows

QWidget *header(QPushButton *create, CircleButton *settings) {
  auto *row = new QWidget;
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  auto *title = new QLabel(QStringLiteral("Dự án"));
  setTextRole(title, TextRole::headline);
  layout->addWidget(title);
  layout->addStretch();
  layout->addWidget(create);
  layout->addWidget(settings);
  return row;
}

}  // namespace

HomePage::HomePage(AppServices &services, QWidget *parent)
    : Page(QStringLiteral("Dự án"), parent),
      _services(services),
      _projects(new ProjectListModel(services.projects(), this)),
      _filter(new ProjectFilterModel(this)),
      _create(new QPushButton(QStringLiteral("Tạo dự án"))),
      _settings(new CircleButton("gear", false, 44, QStringLiteral("Cài đặt"))),
      _download(new DownloadCard(services.downloads())),
      _search(new SearchField(QStringLiteral("Tìm theo tên hoặc nội dung phụ đề"))),
      _content(new QStackedWidget),
      _grid(new ProjectGridView),
      _noMatch(new QLabel(QStringLiteral("Không có dự án khớp"))),
      _empty(new HomeEmptyState) {
  setThemedIcon(_create, "plus", 18, &AppColors::onInk);
  // The grid sees only the filter's rows, so a grid index must be mapped through _filter before it
  // is used on _projects.
  _filter->setSourceModel(_projects);
  _grid->setModel(_filter);
  _search->setMaximumWidth(560);
  _noMatch->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  _noMatch->setContentsMargins(0, 40, 0, 0);
  setTextRole(_noMatch, TextRole::body);

  // The grid runs from edge to edge and keeps the page's side margin inside itself; the
  // download card's shadow lies in that margin too, so that its box lines up with the rest.
  const auto inset = [](QWidget *widget, int side) {
    auto *row = new QVBoxLayout;
    row->setContentsMargins(side, 0, side, 0);
    row->addWidget(widget);
    return row;
  };
  constexpr int side = ProjectGridView::kSideRoom;
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 20, 0, 0);
  layout->setSpacing(14);
  layout->addLayout(inset(header(_create, _settings), side));
  // Narrowed by the shadow room, so the card's visible box starts at the same side margin as the
  // header while its shadow spills into the margin.
  layout->addLayout(inset(_download, side - SoftCard::kShadowRoom));
  layout->addLayout(inset(_search, side));
  _content->addWidget(_grid);
  _content->addWidget(_noMatch);
  _content->addWidget(_empty);
  layout->addWidget(_content, 1);
  setTabOrder(_create, _settings);
  setTabOrder(_settings, _download);
  setTabOrder(_download, _search);
  setTabOrder(_search, _grid);

  connect(_create, &QPushButton::clicked, this, &HomePage::create);
  connect(_empty->createButton(), &QPushButton::clicked, this, &HomePage::create);
  connect(_settings, &CircleButton::clicked, this, &HomePage::_openSettings);
  connect(_download, &DownloadCard::clicked, this, &HomePage::_openSettings);
  // The query is applied before _follow, so its rowCount check already sees the filtered rows.
  connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
    _filter->setQuery(text);
    _follow();
  });
  connect(_projects, &QAbstractItemModel::rowsInserted, this, &HomePage::_follow);
  connect(_projects, &ProjectListModel::reloaded, this, [this] {
    _follow();
    _projects->makeMissingThumbnails();
  });
  // For example, when the query hides source row 0, grid row 0 maps to source row 1, and that
  // project opens.
  connect(_grid, &ProjectGridView::openRequested, this,
          [this](const QModelIndex &index) { open(_projects->project(_filter->mapToSource(index).row())); });
  connect(_grid, &ProjectGridView::actionsRequested, this,
          [this](const QModelIndex &index) { showActions(_filter->mapToSource(index).row()); });
  // The channel keeps these callbacks, which capture this, until the destructor clears them.
  ImportChannel::setListener({
      .shared = [this](const QString &path) { createFrom(path); },
      .sharedText = [this](const QString &text) { receiveYoutube(text); },
      .sharedFailed = [this] { _importFailed(); },
  });
  // Ctrl+V while the page is shown opens the YouTube link of the clipboard, wherever the focus
  // is (after a page closes it rests on the navigator); a focused field takes it first, and a
  // panel or dialog over the page keeps it.
  auto *paste = new QShortcut(QKeySequence::Paste, this, [this] {
    if (!openOverlay(this)) receiveYoutube(QGuiApplication::clipboard()->text());
  });
  paste->setContext(Qt::WindowShortcut);
  // Before the first load there are no rows and nothing is loaded, so the empty grid is shown, not
  // the empty state, and the header's create button is hidden.
  _follow();
}

HomePage::~HomePage() { ImportChannel::clearListener(); }

void HomePage::showEvent(QShowEvent *event) {
  Page::showEvent(event);
  // showEvent also runs when the page comes back after a pushed page closes; the flag limits
  // loading and the start-up import to the first show.
  if (_started) return;
  _started = true;
  reload();
  // The shared items are asked for once the first frame is up.
  QTimer::singleShot(0, this, [this] { _start(); });
}

void HomePage::reload() { _projects->reload(); }

// Three projects and an empty query hide the search; a query still typed keeps it visible below
// five so that it can be cleared. No rows once loaded show the empty state; rows with none
// matching show the no-match text. The header's create button hides while the empty state offers
// its own.
void HomePage::_follow() {
  const bool any = _projects->rowCount() > 0;
  _create->setVisible(any);
  _search->setVisible(any && (_projects->rowCount() >= kSearchFrom || !_search->text().isEmpty()));
  if (!any && _projects->isLoaded()) {
    _content->setCurrentWidget(_empty);
  } else if (any && _filter->rowCount() == 0) {
    _content->setCurrentWidget(_noMatch);
  } else {
    _content->setCurrentWidget(_grid);
  }
}

// Shared text is awaited before the shared path; a path wins over text, text goes to
// receiveYoutube, and the onboarding check runs only with neither. Any std::exception ends in the
// unreadable-video toast.
AsyncTask HomePage::_start() {
  try {
    const QFuture<std::optional<QString>> text = ImportChannel::takeSharedText();
    const std::optional<QString> sharedText = co_await text;
    const QFuture<std::optional<QString>> shared = ImportChannel::takeShared();
    const std::optional<QString> path = co_await shared;
    if (path) {
      createFrom(*path);
    } else if (!sharedText) {
      _maybeOnboard();
    } else {
      receiveYoutube(*sharedText);
    }
  } catch (const std::exception &) {
    _importFailed();
  }
}

// A preferred model counts as set up: the flag is stored and no guide is shown. Otherwise the
// guide is pushed and the task waits until it is gone.
AsyncTask HomePage::_maybeOnboard() {
  AppSettings &settings = _services.settings();
  if (settings.onboarded()) co_return;
  if (_services.models().preferred()) {
    settings.setOnboarded();
    co_return;
  }
  Navigator *navigator = navigatorOf(this);
  if (!navigator) co_return;
  auto *guide = new OnboardingPage(_services);
  navigator->push(guide);
  co_await whenGone(guide);
}

// Resolves at once to true with a preferred model, and to false without a navigator. Otherwise it
// resolves, once the models page is gone, to whether a preferred model exists then, so closing it
// without one yields false.
QFuture<bool> HomePage::_ensureModel() {
  if (_services.models().preferred()) return QtFuture::makeReadyFuture(true);
  Navigator *navigator = navigatorOf(this);
  if (!navigator) return QtFuture::makeReadyFuture(false);
  auto *page = new ModelsPage(_services, ModelsPage::Mode::firstSetup);
  navigator->push(page);
  return whenGone(page).then(this, [this] { return _services.models().preferred().has_value(); });
}

// An invalid QVariant means the panel closed without a choice, and nothing follows.
void HomePage::create() {
  Panel *panel = showPanel(this, new CreatePanel(_services.settings(), createSources()));
  overlayResult(panel).then(this, [this](const QVariant &value) {
    if (value.isValid()) _createFromSource(value.toString());
  });
}

// Parameters are taken by value so that the coroutine frame holds its own copy across each
// co_await. YouTube needs no model up front, because the watch page gets _ensureModel to call
// itself. The other sources open a picker only once a model is present: the library picker for
// "gallery", the channel's file picker for anything else. An empty pick ends quietly.
AsyncTask HomePage::_createFromSource(QString source) {
  if (source == QStringLiteral("youtube")) {
    showYoutubeLinkDialog(this, [this](const QString &text) { receiveYoutube(text); });
    co_return;
  }
  const QFuture<bool> ready = _ensureModel();
  if (!co_await ready) co_return;
  try {
    const QFuture<std::optional<QString>> picked =
        source == QStringLiteral("gallery") ? pickVideoFromLibrary(this) : ImportChannel::pickFile();
    const std::optional<QString> path = co_await picked;
    if (path) createFrom(*path);
  } catch (const ChannelError &) {
    _importFailed();
  }
}

// The model check comes first, then the input issues the person may accept or decline, then the
// import in the current language. Pages above this one are popped until it is current or pop
// fails, so the project opens directly over the home page. A UserError becomes a toast with its
// message.
AsyncTask HomePage::createFrom(QString path) {
  const QFuture<bool> ready = _ensureModel();
  if (!co_await ready) co_return;
  const QString dataDir = _services.dataDir();
  try {
    const QFuture<QList<InputIssue>> checked = checkImport(path, dataDir);
    const QList<InputIssue> issues = co_await checked;
    if (!issues.isEmpty()) {
      const QFuture<bool> answer = askAboutInput(this, issues);
      if (!co_await answer) co_return;
    }
    const QFuture<ProjectPtr> imported = importProject(path, _services.settings().language(), dataDir);
    const ProjectPtr project = co_await imported;
    if (Navigator *navigator = navigatorOf(this))
      while (navigator->current() != this && navigator->pop()) {
      }
    open(project);
  } catch (const UserError &error) {
    showToast(this, error.message());
  }
}

void HomePage::open(const ProjectPtr &project) {
  Navigator *navigator = navigatorOf(this);
  if (!navigator) return;
  // A project with a YouTube id gets the watch page, which receives _ensureModel to ask for a
  // model when it needs one; any other project gets the project page.
  Page *page = project->youtubeId
                   ? static_cast<Page *>(new YoutubeWatchPage(project, _services, [this] { return _ensureModel(); }))
                   : new ProjectPage(_services, project);
  // _youtubePage is a QPointer, so it turns null when the watch page is destroyed and
  // receiveYoutube accepts links again.
  if (project->youtubeId) _youtubePage = page;
  connect(page, &QObject::destroyed, this, &HomePage::reload);
  navigator->push(page);
}

// Two guards allow one YouTube project at a time: _youtubeOpening covers the wait for openYoutube,
// and _youtubePage the time its page is open. Any std::exception while opening becomes a
// write-failure toast, and the flag is cleared after it.
AsyncTask HomePage::receiveYoutube(QString text) {
  const std::optional<QString> videoId = youtubeVideoId(text);
  if (!videoId) {
    showToast(this, QStringLiteral("Hãy chia sẻ link video YouTube hoặc Shorts hợp lệ."));
    co_return;
  }
  if (_youtubeOpening || _youtubePage) {
    showToast(this, QStringLiteral("Hãy đóng video YouTube hiện tại rồi mở link mới."));
    co_return;
  }
  _youtubeOpening = true;
  try {
    if (Navigator *navigator = navigatorOf(this))
      while (navigator->current() != this && navigator->pop()) {
      }
    const QFuture<ProjectPtr> opened = _services.projects().openYoutube(*videoId, _services.settings().language());
    const ProjectPtr project = co_await opened;
    open(project);
  } catch (const std::exception &e) {
    showToast(this, writeFailureText(e, QStringLiteral("dự án")));
  }
  _youtubeOpening = false;
}

// row is a row of _projects, not of the filter; the grid's signal is mapped before this call. The
// actions object is parented to this page, and each change it reports reloads the list.
void HomePage::showActions(int row) {
  auto *actions = new ProjectActions(_services, _projects->card(row), this);
  connect(actions, &ProjectActions::changed, this, &HomePage::reload);
}

// Reached from both the settings button and the download card; the list is read again when the
// page is destroyed.
void HomePage::_openSettings() {
  Navigator *navigator = navigatorOf(this);
  if (!navigator) return;
  auto *page = new ModelsPage(_services, ModelsPage::Mode::normal);
  connect(page, &QObject::destroyed, this, &HomePage::reload);
  navigator->push(page);
}

void HomePage::_importFailed() { showToast(this, unreadableVideoText()); }

}  // namespace vexila
