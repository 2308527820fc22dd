#include "core/app_services.h"
#include "core/project_store.h"
#include "core/ui/navigator.h"
#include "core/video_engine_client.h"
#include "gallery.h"
#include "speech/model_catalogue.h"
#include "speech/model_store.h"
#include "youtube/ui/youtube_link_dialog.h"
#include "youtube/ui/youtube_player.h"
#include "youtube/ui/youtube_watch_page.h"
#include "youtube/youtube_errors.h"

#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QProcess>
#include <QPromise>

#include <memory>

namespace vexila {

namespace {

// YouTube as the gallery sees it: a video whose stream is a small clip made here, and, for a
// generation, requests that are still on their way when the picture is taken.
class GalleryYoutube : public YoutubeStreamClient {
 public:
  explicit GalleryYoutube(QUrl clip) : _clip(std::move(clip)) {}

  QFuture<YoutubeVideo> video(const QString &, int) override {
    if (_clip.isEmpty()) return pending<YoutubeVideo>();
    return QtFuture::makeReadyFuture(YoutubeVideo{"Hướng dẫn nấu phở bò tại nhà", 95000, false, _clip});
  }
  QFuture<QList<YoutubeAudioStream>> audioStreams(const QString &, int) override {
    return pending<QList<YoutubeAudioStream>>();
  }
  QFuture<void> streamBytes(const QString &, const QString &, std::function<void(const QByteArray &)>) override {
    return pending<void>();
  }
  void close() override {
    for (const auto &fail : _pending) fail();
    _pending.clear();
  }

 private:
  template <typename T>
  QFuture<T> pending() {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    _pending.push_back([promise] {
      promise->setException(std::make_exception_ptr(YoutubeClientClosed()));
      promise->finish();
    });
    return promise->future();
  }

  QUrl _clip;
  std::vector<std::function<void()>> _pending;
};

// A 4-second 16:9 test picture with sound, made once in the gallery's data folder.
QUrl sampleClip(const AppServices &services) {
  const QString clip = QDir(services.dataDir()).filePath("youtube-sample.mp4");
  if (!QFile::exists(clip)) {
    QProcess::execute("ffmpeg",
                      {"-y", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=4", "-f", "lavfi", "-i",
                       "sine=f=440:d=4", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", clip});
  }
  return QUrl::fromLocalFile(clip);
}

Segment sampleCue(qint64 startMs, qint64 endMs, const QString &text) {
  Segment cue;
  cue.startMs = startMs;
  cue.endMs = endMs;
  cue.text = text;
  return cue;
}

// The picture YouTube gives a video, taken here from the sample clip so that a card of the
// project in a later home screen shot never waits on the network.
void samplePicture(const Project &project, const QUrl &clip) {
  if (QFile::exists(project.thumbPath())) return;
  QFutureWatcher<bool> made;
  QEventLoop loop;
  QObject::connect(&made, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
  made.setFuture(VideoEngineClient::thumbnail(clip.toLocalFile(), project.thumbPath()));
  if (!made.isFinished()) loop.exec();
}

ProjectPtr sampleProject(const AppServices &services, const QString &videoId, bool withCues) {
  const ProjectPtr project = services.projects().openYoutube(videoId, "vi").result();
  if (!withCues) return project;
  samplePicture(*project, sampleClip(services));
  project->name = "Hướng dẫn nấu phở bò tại nhà";
  project->durationMs = 95000;
  project->segments = {
      sampleCue(0, 3200, "Xin chào các bạn, hôm nay mình nấu phở bò."),
      sampleCue(3400, 7000, "Đầu tiên là nướng gừng và hành tím cho thơm."),
      sampleCue(7200, 11800, "Xương bò chần qua nước sôi rồi rửa thật sạch."),
      sampleCue(12000, 16500, "Ninh xương ít nhất sáu tiếng với lửa nhỏ để nước trong và ngọt."),
      sampleCue(65000, 69000, "Cuối cùng, chan nước dùng thật nóng lên bánh phở."),
  };
  project->save().waitForFinished();
  return project;
}

YoutubeWatchPage *watchPage(GalleryContext &c, ProjectPtr project, AppServices &services, QUrl clip) {
  auto *page = new YoutubeWatchPage(
      std::move(project), services, [] { return QtFuture::makeReadyFuture(true); },
      [clip] { return std::make_shared<GalleryYoutube>(clip); });
  c.navigator.push(page);
  return page;
}

}  // namespace

QList<GalleryShot> youtubeShots() {
  return {
      {"youtube-watch",
       [](GalleryContext &c) {
         watchPage(c, sampleProject(c.services, "dQw4w9WgXcQ", true), c.services, sampleClip(c.services));
       }},
      {"youtube-watch-generating",
       [](GalleryContext &c) {
         // A data folder of its own with a model in place, so that the generation starts: a
         // model counts only with its catalogue's size, here that of a five-byte stand-in.
         const QString data = QDir(c.services.dataDir()).filePath("youtube-generating");
         QDir().mkpath(data);
         ModelCatalogue catalogue = modelCatalogue();
         catalogue.models.first().sizeBytes = 5;
         auto *services = new AppServices(data, c.services.settings(), catalogue);
         QFile model(services->models().path(catalogue.models.first()));
         model.open(QIODevice::WriteOnly);
         model.write("model");
         model.close();
         YoutubeWatchPage *page = watchPage(c, sampleProject(*services, "aBcDeFgHiJk", false), *services, QUrl());
         services->setParent(page);
         page->generate();
       }},
      {"youtube-link-dialog",
       [](GalleryContext &c) {
         QGuiApplication::clipboard()->setText("Xem video này nhé https://youtu.be/dQw4w9WgXcQ?si=share");
         showYoutubeLinkDialog(&c.navigator, [](const QString &) {});
       }},
  };
}

}  // namespace vexila
