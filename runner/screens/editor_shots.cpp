// The editor's images: a sample project made in the gallery's data folder (an ffmpeg-made
// clip and cues with a keyword, a hook title and a cut), shown by the editor screen.
#include "core/app_services.h"
#include "core/ui/navigator.h"
#include "editor_host.h"
#include "gallery.h"
#include "subtitles/ui/cue_list_view.h"
#include "subtitles/ui/editor_screen.h"
#include "subtitles/ui/fullscreen_player.h"
#include "subtitles/ui/video_feed.h"

#include <QAbstractButton>
#include <QScrollBar>

namespace vexila {

namespace {

Segment cue(qint64 start, qint64 end, const QString &text, const QStringList &keywords = {}) {
  Segment segment;
  segment.startMs = start;
  segment.endMs = end;
  segment.text = text;
  segment.keywords = keywords;
  return segment;
}

ProjectPtr sampleProject(const QString &dataDir, QSize size) {
  ProjectPtr project = clipProject(dataDir, size);
  project->name = QStringLiteral(u"Mẹo quay video điện thoại");
  project->segments = {
      cue(300, 2100, QStringLiteral(u"Chào mọi người, hôm nay mình chia sẻ ba mẹo quay video"), {"mẹo"}),
      cue(2300, 4200, QStringLiteral(u"bằng điện thoại mà ai cũng làm được"), {"điện", "thoại"}),
      cue(4400, 6000, QStringLiteral(u"Mẹo đầu tiên là giữ máy thật chắc tay")),
      cue(6200, 7400, QStringLiteral(u"ừm thì")),
      cue(7600, 9800, QStringLiteral(u"Mẹo thứ hai: quay ở nơi có ánh sáng tự nhiên, tránh đèn chiếu thẳng vào mặt"),
          {"ánh", "sáng"}),
      cue(10000, 11800, QStringLiteral(u"Cuối cùng, nhớ lau ống kính trước khi quay nhé")),
  };
  project->hook = QStringLiteral(u"3 mẹo quay video đẹp");
  project->cuts = {{6200, 7400}};
  return project;
}

// The editor on a sample project, paused at `ms` once its video is ready.
EditorHost *openEditor(GalleryContext &c, QSize video, qint64 ms) {
  return openEditor(c, sampleProject(c.services.dataDir(), video), ms);
}

}  // namespace

QList<GalleryShot> editorShots() {
  return {
      {"editor", [](GalleryContext &c) { openEditor(c, QSize(640, 360), 8200); }},
      {"editor-narrow", [](GalleryContext &c) { openEditor(c, QSize(360, 640), 2600); }},
      {"editor-compact",
       [](GalleryContext &c) {
         EditorHost *host = openEditor(c, QSize(360, 640), 2600);
         CueListView *list = host->editor->findChild<CueListView *>();
         list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
       }},
      {"editor-loading",
       [](GalleryContext &c) {
         ProjectPtr project = sampleProject(c.services.dataDir(), QSize(640, 360));
         project->save().waitForFinished();
         auto *host = new EditorHost(c.services, project);
         // The video never gets ready in this image.
         host->editor->feed().blockSignals(true);
         c.navigator.push(host);
       }},
      {"frame-sheet",
       [](GalleryContext &c) {
         EditorHost *host = openEditor(c, QSize(640, 360), 2600);
         buttonNamed(host, QStringLiteral(u"Khung hình"))->click();
       }},
      {"frame-sheet-reframed",
       [](GalleryContext &c) {
         EditorHost *host = openEditor(c, QSize(640, 360), 2600);
         host->session().setFrame("9:16");
         host->session().setFill(FrameFill::blur);
         buttonNamed(host, QStringLiteral(u"Khung hình"))->click();
       }},
      {"fullscreen-player",
       [](GalleryContext &c) {
         EditorHost *host = openEditor(c, QSize(640, 360), 8200);
         buttonNamed(host, QStringLiteral(u"Toàn màn hình"))->click();
         // In the gallery the player covers the editor instead of the screen, to be in the image;
         // the editor still owns it, as it does a full-screen window.
         auto *player = host->editor->findChild<FullscreenPlayer *>();
         player->setWindowFlag(Qt::Window, false);
         player->setGeometry(host->editor->rect());
         player->show();
       }},
  };
}

}  // namespace vexila
