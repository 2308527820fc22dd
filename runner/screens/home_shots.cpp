// The home screen's states for the gallery, on sample projects made through the real stores
// in the gallery's data folder: a small clip made by ffmpeg, copied into each project.

#include "core/app_services.h"
#include "core/app_settings.h"
#include "core/atomic_file.h"
#include "core/project_list_model.h"
#include "core/project_store.h"
#include "core/ui/create_panel.h"
#include "core/ui/developer_tools_page.h"
#include "core/ui/dialog.h"
#include "core/ui/home_page.h"
#include "core/ui/input_check_dialog.h"
#include "core/ui/models_page.h"
#include "core/ui/navigator.h"
#include "core/ui/onboarding_page.h"
#include "core/ui/panel.h"
#include "core/ui/project_actions.h"
#include "core/ui/project_grid_view.h"
#include "core/ui/rename_dialog.h"
#include "core/video_engine_client.h"
#include "gallery.h"
#include "speech/model_catalogue.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

namespace vexila {

namespace {

// Blocks the caller by running a local event loop until `future` finishes, so queued events on
// this thread keep being handled meanwhile; for a non-void T it returns the result.
template <typename T>
T waitFor(QFuture<T> future) {
  QFutureWatcher<T> watcher;
  QEventLoop loop;
  QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
  watcher.setFuture(future);
  // The loop only runs while the future is still pending.
  if (!future.isFinished()) loop.exec();
  if constexpr (!std::is_void_v<T>) return future.result();
}

// The static temporary folder lives for the whole process, so the clip is made by ffmpeg on the
// first call only and later calls return the same path: three seconds of a 360 × 640 test pattern
// at 15 fps with a 440 Hz tone, H.264 and AAC.
QString sampleClip() {
  static QTemporaryDir folder;
  const QString clip = folder.filePath("sample.mp4");
  if (!QFile::exists(clip)) {
    QProcess::execute(
        "ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=360x640:rate=15:duration=3", "-f",
                   "lavfi", "-i", "sine=frequency=440:duration=3", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a",
                   "aac", "-shortest", clip});
  }
  return clip;
}

Segment cue(qint64 start, qint64 end, const QString &text, std::optional<QString> translation = {}) {
  Segment segment;
  segment.startMs = start;
  segment.endMs = end;
  segment.text = text;
  segment.translation = std::move(translation);
  return segment;
}

// Defaults: not exported, one language, with a thumbnail, 3000 ms long. The lists below fill
// fields in this order, so {"Review quán phở Hà Nội", {…}, true} sets only `exported`.
struct Sample {
  QString name;
  QStringList cues;
  bool exported = false;
  bool bilingual = false;
  bool thumbnail = true;
  qint64 durationMs = 3000;
};

// A dozen projects in every state a card has, made once per gallery run.
void makeSampleProjects(AppServices &services) {
  // The flag is static, so the dozen projects are created once per process although several shots
  // call home(); it is set before the work starts.
  static bool made = false;
  if (made) return;
  made = true;
  const QList<Sample> samples = {
      {"Chưa xử lý", {}, false, false, true, 0},
      {{}, {"Hôm nay mình sẽ chỉ các bạn cách pha cà phê muối", "Đầu tiên là chuẩn bị nguyên liệu"}},
      {"Review quán phở Hà Nội", {"Phở ở đây nước dùng rất trong", "Giá chỉ bốn mươi nghìn"}, true},
      {"Học tiếng Anh mỗi ngày", {"Xin chào các bạn", "Hôm nay học từ mới"}, false, true},
      {"Vlog Đà Lạt mùa hoa dã quỳ", {"Sáng sớm ở Đà Lạt trời se lạnh"}, true, true},
      {"Không có ảnh", {"Video này chưa có ảnh bìa"}, false, false, false},
      {"Hướng dẫn nấu bún chả", {"Thịt ướp trong hai tiếng"}},
      {"Phỏng vấn khách mời tập 12 với một tiêu đề rất dài để thử hai dòng", {"Cảm ơn anh đã đến"}, true},
      {"Chưa nhận diện xong", {}, false, false, true, 0},
      {"Tóm tắt sách Nhà giả kim", {"Cuốn sách nói về ước mơ", "Và hành trình theo đuổi nó"}},
      {"Mẹo chụp ảnh điện thoại", {"Hãy lau ống kính trước khi chụp"}, false, true},
      {"Podcast cuối tuần", {"Chào mừng quay lại podcast"}},
  };
  const QString clip = sampleClip();
  for (const Sample &sample : samples) {
    // Each project is made through the store from the clip with language "vi", and the call waits
    // for it.
    ProjectPtr project = waitFor(services.projects().create(clip, "vi"));
    // An empty name, as in the second sample, leaves the name the store gave.
    if (!sample.name.isEmpty()) project->name = sample.name;
    // A duration of 0 marks the two samples without cues.
    project->durationMs = sample.durationMs;
    project->width = 360;
    project->height = 640;
    // Cue i spans i·1500 to i·1500+1400 ms, e.g. the second cue runs 1500–2900 ms, leaving 100 ms
    // between cues. Bilingual samples give every cue the same English translation.
    for (int i = 0; i < sample.cues.size(); ++i)
      project->segments << cue(i * 1500, i * 1500 + 1400, sample.cues.at(i),
                               sample.bilingual ? std::optional<QString>("Hello everyone") : std::nullopt);
    project->style.bilingual = sample.bilingual;
    // An exported sample gets a copy of the clip as subtitled.mp4 in its own folder, and its
    // export path points to it.
    if (sample.exported) {
      const QString exported = QDir(project->dir).filePath("subtitled.mp4");
      QFile::copy(clip, exported);
      project->exportPath = exported;
    }
    // The project file is written directly through an atomic write rather than through the
    // project's save.
    writeFileAtomically(project->filePath(), project->encode());
    // The thumbnail is taken from the project's own source.mp4; a sample with `thumbnail` false
    // has no thumbnail file, for the card without an image.
    if (sample.thumbnail)
      waitFor(VideoEngineClient::thumbnail(QDir(project->dir).filePath("source.mp4"), project->thumbPath()));
  }
}

// The home page at the bottom of the stack, with its list read.
HomePage *home(GalleryContext &c) {
  // main pushes a HomePage before staging, so the bottom page is that home page.
  auto *page = qobject_cast<HomePage *>(c.navigator.pages().value(0));
  makeSampleProjects(c.services);
  // The loop returns once the model reports `reloaded`, so the grid holds the sample projects
  // before the shot goes on.
  page->reload();
  QEventLoop loop;
  QObject::connect(page->projects(), &ProjectListModel::reloaded, &loop, &QEventLoop::quit);
  loop.exec();
  return page;
}

// A second set of logic objects on a data folder of its own, without projects.
AppServices &emptyServices() {
  // The static folder and services live for the process; their folder never gets the sample
  // projects, so the home page stays empty. They share the program's settings.
  static QTemporaryDir folder;
  static AppServices services(folder.path(), settings());
  return services;
}

// A model server that sends 40 % of every file and then goes quiet, so that downloads stay
// in progress for as long as the gallery runs.
QString stallingServer() {
  // The server listens on loopback on a port the system chooses. For each request it discards what
  // it read, announces 200,000,000 bytes and writes 40 % of them, i.e. 80,000,000 bytes, then
  // keeps the connection open without sending more, so the client keeps waiting.
  static QTcpServer server;
  if (!server.isListening()) {
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, [] {
      while (QTcpSocket *socket = server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          socket->readAll();
          const qint64 size = 200'000'000;
          socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n");
          socket->write(QByteArray(static_cast<int>(size * 0.4), 'm'));
        });
      }
    });
  }
  // The URL carries the port the server got, so the catalogue below points at it.
  return QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
}

// Logic objects whose model downloads hang half way, on a data folder of their own that also
// holds the developer tools' test files.
AppServices &downloadingServices() {
  // Built once, on first use: the unique_ptr lets construction wait until the stalling server's
  // address is known.
  static QTemporaryDir folder;
  static std::unique_ptr<AppServices> services;
  if (!services) {
    const QString base = stallingServer();
    services = std::make_unique<AppServices>(folder.path(), settings(), modelCatalogue({base, base}));
    const ModelCatalogue &catalogue = services->models().catalogue();
    // The voice-activity model counts as present only with its catalogue size.
    QFile voiceActivity(services->models().path(catalogue.voiceActivity));
    if (voiceActivity.open(QIODevice::WriteOnly)) voiceActivity.resize(catalogue.voiceActivity.sizeBytes);
    // Zero-length files under these names; only their presence in the folder is set up here.
    for (const QString name : {"ggml-base-q5_1.bin", "talk.wav", "clip.segments.json"})
      QFile(QDir(folder.path()).filePath(name)).open(QIODevice::WriteOnly);
    // The sample clip is copied under the name clip_h264.mp4.
    QFile::copy(sampleClip(), QDir(folder.path()).filePath("clip_h264.mp4"));
    // The first and last catalogue models start downloading against the stalling server and stay
    // in progress.
    services->downloads().start(catalogue.models.first());
    services->downloads().start(catalogue.models.last());
  }
  return *services;
}

}  // namespace

QList<GalleryShot> homeShots() {
  return {
      {"home-empty", [](GalleryContext &c) { c.navigator.push(new HomePage(emptyServices())); }},
      {"home-grid", [](GalleryContext &c) { home(c); }},
      {"home-search", [](GalleryContext &c) { home(c)->searchField()->setText("phở"); }},
      {"home-create", [](GalleryContext &c) { home(c)->create(); }},
      {"home-actions", [](GalleryContext &c) { home(c)->showActions(2); }},
      {"rename-dialog",
       [](GalleryContext &c) {
         // home(c) runs first so the dialog appears over the filled grid.
         home(c);
         askForText(&c.navigator, "Đổi tên dự án", "Review quán phở Hà Nội", "Review quán phở Hà Nội", "Lưu");
       }},
      {"delete-dialog",
       [](GalleryContext &c) {
         // The confirmation text is built from the project in row 0 of the page's model.
         HomePage *page = home(c);
         showDialog(page, {"Xóa dự án?",
                           deleteConfirmationText(*page->projects()->project(0)),
                           {{"Hủy", false, "text"}, {"Xóa", true, "danger"}}});
       }},
      {"input-check-blocking",
       [](GalleryContext &c) {
         // Each entry is a message and a flag; here the first two carry true and the HDR note
         // false, while the warning shot below has only a false entry.
         showDialog(home(c), inputCheckDialogSpec({{"Video không có âm thanh nên không tạo được phụ đề.", true},
                                                   {"Video quá ngắn (dưới 1 giây).", true},
                                                   {"Đây là video HDR. Video xuất ra có thể hơi khác màu so với bản "
                                                    "gốc.",
                                                    false}}));
       }},
      {"input-check-warning",
       [](GalleryContext &c) {
         showDialog(home(c), inputCheckDialogSpec({{"Video dài 12:30. Nhận diện có thể mất nhiều phút và tốn pin; hãy "
                                                    "giữ app mở trong lúc chạy.",
                                                    false}}));
       }},
      {"onboarding-1", [](GalleryContext &c) { c.navigator.push(new OnboardingPage(c.services)); }},
      {"onboarding-2",
       [](GalleryContext &c) {
         auto *guide = new OnboardingPage(c.services);
         c.navigator.push(guide);
         // goTo takes a zero-based step, so 1 is the second page, matching onboarding-2.
         guide->goTo(1);
       }},
      {"onboarding-3",
       [](GalleryContext &c) {
         auto *guide = new OnboardingPage(c.services);
         c.navigator.push(guide);
         guide->goTo(2);
       }},
      {"models-first-setup",
       [](GalleryContext &c) { c.navigator.push(new ModelsPage(c.services, ModelsPage::Mode::firstSetup)); }},
      {"settings", [](GalleryContext &c) { c.navigator.push(new ModelsPage(c.services, ModelsPage::Mode::normal)); }},
      {"home-downloading", [](GalleryContext &c) { c.navigator.push(new HomePage(downloadingServices())); }},
      {"settings-downloading",
       [](GalleryContext &c) { c.navigator.push(new ModelsPage(downloadingServices(), ModelsPage::Mode::normal)); }},
      {"devtools-whisper", [](GalleryContext &c) { c.navigator.push(new DeveloperToolsPage(downloadingServices())); }},
      {"devtools-burnin",
       [](GalleryContext &c) {
         auto *page = new DeveloperToolsPage(downloadingServices());
         c.navigator.push(page);
         // Index 1 selects the second tab, for the burn-in image.
         page->tabs()->setCurrentIndex(1);
       }},
  };
}

}  // namespace vexila
