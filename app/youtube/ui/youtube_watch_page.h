#pragma once

#include "core/async_task.h"
#include "core/project.h"
#include "core/ui/page.h"
#include "youtube/youtube_stream_client.h"

#include <QFuture>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vexila {

class AppServices;
class ModelStore;
class PageHeader;
class YoutubeAudioJob;
class YoutubeCueList;
class YoutubeCueModel;
class YoutubePlayer;

// The page of a project made from a YouTube link: the video plays from YouTube, the cue at the
// playback position is shown under it, and the subtitles are made from the video's audio
// (fetched for the time of recognition only) and kept in the project with the link. The cue
// list seeks on a click and edits on a long press. Leaving the page stops a running generation,
// which removes its temporary audio.
class YoutubeWatchPage : public Page {
  Q_OBJECT

 public:
  // Makes sure a speech model is present (opening the models page when none is); true when one is.
  using EnsureModel = std::function<QFuture<bool>()>;
  // The way to YouTube for the player and for each generation; yt-dlp when none is given.
  using Clients = std::function<std::shared_ptr<YoutubeStreamClient>()>;

  YoutubeWatchPage(ProjectPtr project, AppServices &services, EnsureModel ensureModel, Clients clients = {},
                   QWidget *parent = nullptr);
  ~YoutubeWatchPage() override;

  bool isBusy() const override { return _generating; }
  void stopWork() override { cancelGeneration(); }

  const ProjectPtr &project() const { return _project; }
  YoutubePlayer *player() const { return _player; }
  bool generating() const { return _generating; }
  const std::optional<QString> &error() const { return _error; }

  // The generate button; completes when the generation has ended, whatever its outcome.
  QFuture<void> generate();
  // The cancel button.
  void cancelGeneration();
  // Gives the cue of `row` the text `text` when it is not blank, and saves the project.
  void changeCueText(int row, const QString &text);

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  AsyncTask _generate();
  AsyncTask _run(YoutubeAudioJob &job);
  void _finish(const std::optional<QString> &error);
  void _showState();
  void _follow(qint64 positionMs);
  void _editCue(int row);
  void _chooseLanguage(int index);
  void _save();
  // Shows the project's title in the header again (a generation names the project after the video).
  void _retitle();

  ProjectPtr _project;
  AppServices &_services;
  EnsureModel _ensureModel;
  Clients _clients;

  PageHeader *_header = nullptr;
  YoutubePlayer *_player;
  QWidget *_playerBox;
  QLabel *_playerError;
  QLabel *_currentCue;
  QComboBox *_language;
  QLabel *_status;
  QProgressBar *_progress;
  QPushButton *_cancel;
  QPushButton *_generateButton;
  QLabel *_errorLine;
  QLabel *_heading;
  YoutubeCueModel *_cues;
  YoutubeCueList *_list;

  bool _generating = false;
  bool _cancelled = false;
  QPointer<YoutubeAudioJob> _job;
  QTimer _poll;
  std::optional<QString> _statusText;
  std::optional<double> _fraction;
  std::optional<QString> _error;
};

}  // namespace vexila
