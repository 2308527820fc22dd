/*
 * Runs the page of a YouTube project. The constructor fills a header slot, a player box whose
 * height follows the page, and a scrolling column of state widgets, then wires player, buttons,
 * list and a poll timer to the page. _generate is a coroutine: it ensures a speech model, runs a
 * YoutubeAudioJob, folds the result into the project and saves it, and every path ends in _finish.
 * _finish tears down the job, the keep-screen-on request and the background-work entry. _showState
 * derives every widget's visibility and text from _generating, _statusText, _fraction, _error and
 * the project's segments, so each change of these is followed by a call to it.
 */
#include "youtube/ui/youtube_watch_page.h"

#include "core/app_services.h"
#include "core/background_work.h"
#include "core/run_async.h"
#include "core/ui/dialog.h"
#include "core/ui/page_header.h"
#include "core/ui/scrolling_column.h"
#include "core/ui/soft_card.h"
#include "core/ui/text_area.h"
#include "core/ui/theme.h"
#include "core/ui/toast.h"
#include "core/video_engine_client.h"
#include "core/write_failure.h"
#include "speech/languages.h"
#include "speech/model_store.h"
#include "speech/transcribe_job.h"
#include "youtube/ui/youtube_cue_list.h"
#include "youtube/ui/youtube_player.h"
#include "youtube/youtube_audio_job.h"
#include "youtube/youtube_cue_at.h"
#include "youtube/youtube_cue_model.h"
#include "youtube/youtube_errors.h"
#include "youtube/yt_dlp_client.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <system_error>

namespace vexila {

namespace {

// kPollMs is how often a running job's recognition percent is read; kPlayerMin and kPlayerMax
// bound the player box height.
constexpr int kPollMs = 300;
constexpr int kPlayerMin = 200;
constexpr int kPlayerMax = 320;

QLabel *wrappedLabel(TextRole role) {
  auto *label = new QLabel;
  label->setWordWrap(true);
  setTextRole(label, role);
  return label;
}

}  // namespace

// _clients falls back to a factory making a new YtDlpClient per call. _player is built from that
// factory in this list, which relies on _clients being declared before _player.
YoutubeWatchPage::YoutubeWatchPage(ProjectPtr project, AppServices &services, EnsureModel ensureModel, Clients clients,
                                   QWidget *parent)
    : Page(project->title(), parent),
      _project(std::move(project)),
      _services(services),
      _ensureModel(std::move(ensureModel)),
      _clients(clients ? std::move(clients) : Clients([] { return std::make_shared<YtDlpClient>(); })),
      _player(new YoutubePlayer(_project->youtubeId.value_or(QString()), _clients())),
      _playerBox(new QWidget),
      _playerError(wrappedLabel(TextRole::bodySmall)),
      _currentCue(new QLabel),
      _language(new QComboBox),
      _status(wrappedLabel(TextRole::body)),
      _progress(new QProgressBar),
      _cancel(new QPushButton(QStringLiteral("Hủy tạo phụ đề"))),
      _generateButton(new QPushButton),
      _errorLine(wrappedLabel(TextRole::bodySmall)),
      _heading(new QLabel(QStringLiteral("Phụ đề · chạm để tua, giữ để sửa"))),
      _cues(new YoutubeCueModel(this)),
      _list(new YoutubeCueList(_cues)) {
  auto *page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(12);
  // The placeholder holds layout index 0 for the header; _retitle replaces it on its first call,
  // while _header is still null.
  page->addWidget(new QWidget);  // the header's place, see _retitle
  _retitle();
  auto *box = new QHBoxLayout(_playerBox);
  box->setContentsMargins(24, 0, 24, 0);
  box->addWidget(_player, 0, Qt::AlignCenter);
  page->addWidget(_playerBox);
  auto *below = new QWidget;
  page->addWidget(below, 1);
  QVBoxLayout *column = addScrollingColumn(below, 720);

  _playerError->setStyleSheet(QString("color: %1").arg(appColors().danger.name()));
  column->addWidget(_playerError);

  auto *cueCard = new SoftCard(QMargins(20, 18, 20, 18));
  QFont cueFont = textFont(TextRole::body);
  cueFont.setPixelSize(21);
  cueFont.setBold(true);
  _currentCue->setFont(cueFont);
  _currentCue->setAlignment(Qt::AlignCenter);
  _currentCue->setWordWrap(true);
  cueCard->layout()->addWidget(_currentCue);
  column->addWidget(cueCard);

  auto *languageLabel = new QLabel(QStringLiteral("Ngôn ngữ trong video"));
  setTextRole(languageLabel, TextRole::label);
  column->addWidget(languageLabel);
  for (const auto *group : {&commonLanguages(), &furtherLanguages()})
    for (const Language &language : *group) _language->addItem(language.name, language.code);
  // An unknown project language (findData gives -1) falls back to the first entry.
  _language->setCurrentIndex(std::max(0, _language->findData(_project->language)));
  _language->setAccessibleName(languageLabel->text());
  languageLabel->setBuddy(_language);
  column->addWidget(_language);

  column->addWidget(_status);
  column->addWidget(_progress);
  _progress->setTextVisible(false);
  _progress->setAccessibleName(QStringLiteral("Tiến độ tạo phụ đề"));
  setButtonVariant(_cancel, "text");
  column->addWidget(_cancel, 0, Qt::AlignLeft);
  column->addWidget(_generateButton, 0, Qt::AlignLeft);
  column->addWidget(_errorLine);
  _errorLine->setStyleSheet(QString("color: %1").arg(appColors().danger.name()));

  auto *note = wrappedLabel(TextRole::bodySmall);
  note->setText(
      QStringLiteral("Video phát trực tiếp từ YouTube. App chỉ dùng âm thanh tạm để nhận diện và xóa sau xử "
                     "lý; chỉ lưu link và phụ đề."));
  column->addWidget(note);
  setTextRole(_heading, TextRole::sectionHeading);
  column->addWidget(_heading);
  column->addWidget(_list);

  // The picture the home screen fetched for the card stands in until the video plays.
  runAsync([path = _project->thumbPath()] { return QImage(path); }).then(this, [this](const QImage &poster) {
    _player->setPoster(poster);
  });
  connect(_player, &YoutubePlayer::positionChanged, this, &YoutubeWatchPage::_follow);
  connect(_player, &YoutubePlayer::errorChanged, this, &YoutubeWatchPage::_showState);
  connect(_language, &QComboBox::activated, this, &YoutubeWatchPage::_chooseLanguage);
  connect(_generateButton, &QPushButton::clicked, this, [this] { generate(); });
  connect(_cancel, &QPushButton::clicked, this, &YoutubeWatchPage::cancelGeneration);
  connect(_list, &YoutubeCueList::seekRequested, this,
          [this](int row) { _player->seek(static_cast<double>(_project->segments.value(row).startMs) / 1000.0); });
  connect(_list, &YoutubeCueList::editRequested, this, &YoutubeWatchPage::_editCue);
  _poll.setInterval(kPollMs);
  // Each tick reads the job's recognition percent; with no job or no percent yet, the tick does
  // nothing. A percent of 42 sets the fraction to 0.42 and the background entry to the status text
  // followed by " · 42%".
  connect(&_poll, &QTimer::timeout, this, [this] {
    const std::optional<int> percent = _job ? _job->recognitionProgress() : std::nullopt;
    if (!percent) return;
    _fraction = *percent / 100.0;
    background_work::update("youtube:" + _project->id,
                            _statusText.value_or(QString()) + " · " + QString::number(*percent) + "%");
    _showState();
  });

  // Following position 0 marks the opening cue before the player reports anything.
  _cues->setCues(_project->segments);
  _follow(0);
  _showState();
}

// Only a running generation needs cleanup here. _cancelled is set so whatever of the generation
// still runs treats it as cancelled, and the screen and background-work state are released with
// the page.
YoutubeWatchPage::~YoutubeWatchPage() {
  if (!_generating) return;
  // The generation belongs to this page and is never resumed again; its job, a child, stops
  // when deleted and removes its temporary audio.
  _cancelled = true;
  VideoEngineClient::keepScreenOn(false);
  background_work::end(std::nullopt, std::nullopt);
}

void YoutubeWatchPage::resizeEvent(QResizeEvent *event) {
  Page::resizeEvent(event);
  // The player box is 45% of the page height, held between 200 and 320. The player takes the
  // widest 16:9 size that fits that height and the width less 48 px of margins. A 900×700 page
  // gives height 315 and width min(852, 560) = 560, so the player is 560×315.
  const int height = std::clamp(static_cast<int>(this->height() * 0.45), kPlayerMin, kPlayerMax);
  _playerBox->setFixedHeight(height);
  const int width = std::min(this->width() - 48, height * 16 / 9);
  _player->setFixedSize(width, width * 9 / 16);
}

QFuture<void> YoutubeWatchPage::generate() {
  // A second request while one runs gets a ready future instead of starting another generation.
  if (_generating) return QtFuture::makeReadyFuture();
  return _generate().future;
}

// Resets the state first so the view shows the preparing text at once. Cancellation, a missing
// model and any error all fall through to the single _finish call.
AsyncTask YoutubeWatchPage::_generate() {
  _generating = true;
  _cancelled = false;
  _error.reset();
  _statusText.reset();
  _fraction.reset();
  _showState();
  std::optional<QString> error;
  try {
    // Without an ensureModel callback a model is assumed present. The preferred model is read
    // after the wait, and nothing starts when there is none or the user cancelled meanwhile.
    const QFuture<bool> ensured = _ensureModel ? _ensureModel() : QtFuture::makeReadyFuture(true);
    const bool ready = co_await ensured;
    const std::optional<ModelInfo> model = _services.models().preferred();
    if (ready && model && !_cancelled) {
      // The job is a child of the page, and _job is a QPointer, so it reads null once the job is
      // deleted.
      auto *job = new YoutubeAudioJob(_clients(), this);
      _job = job;
      VideoEngineClient::keepScreenOn(true);
      background_work::begin("youtube:" + _project->id, _project->title());
      _poll.start();
      // The job's status callback replaces text and fraction together; a nullopt fraction makes
      // the bar indeterminate.
      const auto status = [this](const QString &text, std::optional<double> fraction) {
        _statusText = text;
        _fraction = fraction;
        _showState();
      };
      const QFuture<YoutubeAudioResult> ran =
          job->run(_project->language, *model, _services.models(), status, _project->youtubeId.value_or(QString()));
      const YoutubeAudioResult result = co_await ran;
      // A cancel that arrived while the job ran discards its result.
      if (!_cancelled) {
        takeYoutubeResult(*_project, result, *model, _services.dataDir());
        _cues->setCues(_project->segments);
        _retitle();
        const QFuture<void> saved = _project->save();
        co_await saved;
      }
    }
  } catch (const TranscribeCancelled &) {
  } catch (const std::system_error &e) {
    if (!_cancelled) error = writeFailureText(e, QStringLiteral("phụ đề vừa nhận diện"));
  } catch (...) {
    if (!_cancelled) error = youtubeFailureText(std::current_exception());
  }
  _finish(error);
}

// The job is deleted later, not at once, because _finish can run inside _job->cancel() (see
// cancelGeneration).
void YoutubeWatchPage::_finish(const std::optional<QString> &error) {
  _poll.stop();
  if (_job) _job->deleteLater();
  _job = nullptr;
  VideoEngineClient::keepScreenOn(false);
  if (_cancelled) {
    background_work::end(std::nullopt, std::nullopt);
  } else {
    // The end notice carries the error or the project's title, with a headline for failure or
    // success; a cancelled run ends without one.
    background_work::end(error.value_or(_project->title()),
                         error ? QStringLiteral("Chưa tạo được phụ đề") : QStringLiteral("Phụ đề đã sẵn sàng"));
  }
  _error = error;
  _generating = false;
  _statusText.reset();
  _fraction.reset();
  // Follows the playback position again because the cues may have changed.
  _follow(_player->positionMs());
  _showState();
}

// Sets the flag before cancelling so a generation that ends inside _job->cancel() already sees it.
// With no job yet, while the model is still being ensured, the flag alone stops the run at its
// next check.
void YoutubeWatchPage::cancelGeneration() {
  if (!_generating) return;
  _cancelled = true;
  _statusText = QStringLiteral("Đang hủy và dọn âm thanh tạm…");
  _fraction.reset();
  _showState();
  // The generation may end within this call, when nothing but the download was waiting.
  if (_job) _job->cancel();
}

void YoutubeWatchPage::_showState() {
  const bool hasCues = !_project->segments.isEmpty();
  _playerError->setVisible(_player->error().has_value());
  _playerError->setText(_player->error().value_or(QString()));
  // The current-cue label sits in its card, so the whole card hides when there are no cues.
  _currentCue->parentWidget()->setVisible(hasCues);
  _language->setEnabled(!_generating);
  _status->setVisible(_generating);
  _status->setText(_statusText.value_or(QStringLiteral("Đang chuẩn bị…")));
  _progress->setVisible(_generating);
  // A range of 0..0 makes QProgressBar indeterminate while no fraction is known; otherwise the
  // fraction maps onto 0..1000, so 0.42 becomes 420.
  _progress->setRange(0, _fraction ? 1000 : 0);
  _progress->setValue(_fraction ? static_cast<int>(*_fraction * 1000) : 0);
  _cancel->setVisible(_generating);
  _generateButton->setVisible(!_generating);
  _generateButton->setText(hasCues ? QStringLiteral("Tạo lại phụ đề") : QStringLiteral("Tạo phụ đề bằng AI"));
  _errorLine->setVisible(_error.has_value());
  _errorLine->setText(_error.value_or(QString()));
  _heading->setVisible(hasCues);
  _list->setVisible(hasCues);
}

void YoutubeWatchPage::_follow(qint64 positionMs) {
  // A negative row means no cue covers the position, shown as an ellipsis.
  const int row = youtubeCueAt(_project->segments, positionMs);
  _cues->setCurrent(row);
  _currentCue->setText(row >= 0 ? _project->segments[row].text : QStringLiteral("…"));
}

void YoutubeWatchPage::_editCue(int row) {
  // No editing while a generation may replace the segments, and a stale row is ignored.
  if (_generating || row < 0 || row >= _project->segments.size()) return;
  auto *field = new TextArea(QStringLiteral("Nội dung phụ đề"), 2, 5);
  field->setText(_project->segments[row].text);
  Dialog *dialog = showDialog(this, {QStringLiteral("Sửa phụ đề"),
                                     QString(),
                                     {{QStringLiteral("Hủy"), {}, "text"}, {QStringLiteral("Lưu"), true, ""}},
                                     field});
  field->setFocus();
  connect(dialog, &Overlay::closed, this, [this, row, text = QPointer(field)](const QVariant &value) {
    // The QPointer is checked so a field that is already gone is never read; only a true close
    // value saves.
    if (value.toBool() && text) changeCueText(row, text->text());
  });
}

// Blank text is rejected rather than clearing a cue; only that row's text changes in the model
// before the project is saved.
void YoutubeWatchPage::changeCueText(int row, const QString &text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || row < 0 || row >= _project->segments.size()) return;
  _project->segments[row] = _project->segments[row].copyWith({.text = trimmed});
  _cues->setCueText(row, trimmed);
  _follow(_player->positionMs());
  _save();
}

void YoutubeWatchPage::_chooseLanguage(int index) {
  const QString code = _language->itemData(index).toString();
  // Choosing the current language again saves nothing.
  if (code == _project->language) return;
  _project->language = code;
  _save();
}

// Builds a new header with the current title and swaps it into layout slot 0. On the first call
// the widget replaced is the constructor's placeholder.
void YoutubeWatchPage::_retitle() {
  auto *header = new PageHeader(_project->title());
  header->setContentsMargins(24, 20, 24, 0);
  QWidget *before = _header ? static_cast<QWidget *>(_header) : layout()->itemAt(0)->widget();
  // replaceWidget returns the layout item it took out, which is deleted here; the old widget
  // itself is deleted on the next line.
  delete layout()->replaceWidget(before, header);
  delete before;
  _header = header;
}

void YoutubeWatchPage::_save() {
  // The save result is not awaited: success is silent, and a failure shows a toast on this page.
  _project->save().onFailed(
      this, [this](const std::exception &e) { showToast(this, writeFailureText(e, QStringLiteral("dự án"))); });
}

}  // namespace vexila
