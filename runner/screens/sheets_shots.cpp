// The editor's sheets, each over a page that holds an editing session of a project made in the
// gallery's data folder and shows its first cue in the project's style.

#include "core/app_services.h"
#include "core/project_store.h"
#include "core/ui/navigator.h"
#include "core/ui/page.h"
#include "core/ui/panel.h"
#include "gallery.h"
#include "speech/pinyin.h"
#include "subtitles/editor_session.h"
#include "subtitles/my_styles.h"
#include "subtitles/subtitle_renderer.h"
#include "subtitles/ui/cue_edit_sheet.h"
#include "subtitles/ui/fillers_sheet.h"
#include "subtitles/ui/hook_sheet.h"
#include "subtitles/ui/replace_sheet.h"
#include "subtitles/ui/silences_sheet.h"
#include "subtitles/ui/style_card.h"
#include "subtitles/ui/style_sheet.h"
#include "subtitles/ui/tools_sheet.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QPainter>

namespace vexila {

namespace {

// A page standing in for the editor: the output frame with the first cue drawn over black.
class SessionPage : public Page {
 public:
  explicit SessionPage(ProjectPtr project) : Page("Sửa phụ đề"), session(new EditorSession(std::move(project), this)) {
    connect(session, &EditorSession::changed, this, [this] { update(); });
  }
  EditorSession *session;

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x26, 0x26, 0x30));
    const QSize frame = session->project().outFrame();
    const QSizeF box = QSizeF(frame).scaled(QSizeF(size()) * 0.92, Qt::KeepAspectRatio);
    painter.translate((width() - box.width()) / 2, (height() - box.height()) / 2);
    painter.fillRect(QRectF(QPointF(), box), Qt::black);
    FrameState state;
    state.cue = session->cues().isEmpty() ? -1 : 0;
    paintFrame(painter, box, state, session->cues(), session->project().style, session->project().hook,
               [this](const QString &text) { return session->project().pinyinFixes.value(text, toPinyin(text)); });
  }
};

Segment cue(qint64 start, qint64 end, const QString &text, const QString &translation = {}) {
  Segment made;
  made.startMs = start;
  made.endMs = end;
  made.text = text;
  if (!translation.isEmpty()) made.translation = translation;
  return made;
}

// Words with their times from the cues, each cue's time shared among its words.
Segments wordsOf(const Segments &cues) {
  Segments words;
  for (const Segment &c : cues) {
    const QStringList parts = c.text.split(' ', Qt::SkipEmptyParts);
    const qint64 each = (c.endMs - c.startMs) / std::max<qsizetype>(1, parts.size());
    for (int i = 0; i < parts.size(); ++i)
      words.append(cue(c.startMs + i * each, c.startMs + (i + 1) * each, parts[i]));
  }
  return words;
}

Segments cookingCues() {
  return {cue(600, 3000, "Xin chào các bạn, hôm nay mình nấu phở bò"),
          cue(3600, 6200, "Đầu tiên là nước dùng, hầm xương trong sáu tiếng"),
          cue(7400, 9800, "Thêm quế, hồi, thảo quả đã nướng thơm"),
          cue(9800, 12500, "Bánh phở trụng qua nước sôi rồi cho ra bát"),
          cue(14200, 17000, "Thịt bò thái mỏng, xếp lên trên bánh phở")};
}

// A portrait project of `cues` saved in its own folder of the store.
ProjectPtr sheetProject(GalleryContext &c, const QString &id, const QString &language, const Segments &cues) {
  const QString dir = QDir(c.services.projects().root()).filePath(id);
  QDir().mkpath(dir);
  auto project = std::make_shared<Project>(id, dir, currentTimestamp(), language);
  project->width = 1080;
  project->height = 1920;
  project->durationMs = 20'000;
  project->segments = cues;
  project->words = wordsOf(cues);
  return project;
}

EditorSession &stage(GalleryContext &c, ProjectPtr project) {
  project->save().waitForFinished();
  auto *page = new SessionPage(std::move(project));
  c.navigator.push(page);
  return *page->session;
}

void press(QWidget *root, const QString &text) {
  for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
    if (button->text() == text) return button->click();
}

// The style sheet with the saved styles of a folder of its own (each shot starts afresh).
Panel *styleSheetShot(GalleryContext &c, const QString &folder, const QList<SavedStyle> &saved,
                      const SubtitleStyle &style) {
  const QString dir = QDir(c.services.dataDir()).filePath(folder);
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  for (const SavedStyle &entry : saved) MyStyles(dir).add(entry.name, entry.style);
  ProjectPtr project = sheetProject(c, "1765950000" + folder.right(3), "vi", cookingCues());
  project->style = style;
  return openStyleSheet(&c.navigator, stage(c, project), dir);
}

QList<SavedStyle> threeSavedStyles() {
  return {{"Mẫu 1", kStylePresets[2].style.copyWith({.font = "Montserrat"})},
          {"Vàng rực", kStylePresets[3].style.copyWith({.animation = CueAnimation::pop, .font = "Anton"})},
          {"Kênh nấu ăn", kStylePresets[4].style.copyWith({.font = "Baloo2", .karaoke = true})}};
}

Panel *cueSheetShot(GalleryContext &c, const QString &tab) {
  Segments cues = cookingCues();
  cues[0].keywords = {"phở"};
  EditorSession &session = stage(c, sheetProject(c, "17659500010" + QString::number(qHash(tab) % 100), "vi", cues));
  Panel *panel = openCueEditSheet(&c.navigator, session, 0, {});
  press(panel->content(), tab);
  return panel;
}

}  // namespace

QList<GalleryShot> sheetsShots() {
  return {
      {"style-sheet", [](GalleryContext &c) { styleSheetShot(c, "styles-101", {}, kDefaultStyle); }},
      {"style-sheet-saved",
       [](GalleryContext &c) { styleSheetShot(c, "styles-102", threeSavedStyles(), threeSavedStyles()[1].style); }},
      {"save-style-dialog",
       [](GalleryContext &c) {
         Panel *panel = styleSheetShot(c, "styles-103", threeSavedStyles(), kDefaultStyle);
         panel->content()->findChild<SaveStyleCard *>()->click();
       }},
      {"cue-sheet-words", [](GalleryContext &c) { cueSheetShot(c, "Tô từ"); }},
      {"cue-sheet-split", [](GalleryContext &c) { cueSheetShot(c, "Tách"); }},
      {"cue-sheet-times", [](GalleryContext &c) { cueSheetShot(c, "Thời gian"); }},
      {"cue-sheet-pinyin",
       [](GalleryContext &c) {
         ProjectPtr project = sheetProject(c, "1765950002000", "zh",
                                           {cue(500, 3000, "今天我们做牛肉粉", "Hôm nay chúng ta làm phở bò"),
                                            cue(3200, 6000, "先熬六个小时的骨头汤", "Trước tiên hầm xương sáu tiếng")});
         project->style = kDefaultStyle.copyWith({.bilingual = true, .pinyin = true});
         openCueEditSheet(&c.navigator, stage(c, project), 0, {});
       }},
      {"hook-sheet",
       [](GalleryContext &c) {
         ProjectPtr project = sheetProject(c, "1765950003000", "vi", cookingCues());
         project->hook = "3 mẹo nấu phở ngon như ngoài hàng";
         openHookSheet(&c.navigator, stage(c, project));
       }},
      {"tools-sheet",
       [](GalleryContext &c) {
         openTools(&c.navigator, stage(c, sheetProject(c, "1765950004000", "vi", cookingCues())), {});
       }},
      {"tools-sheet-bilingual",
       [](GalleryContext &c) {
         ProjectPtr project = sheetProject(c, "1765950005000", "auto",
                                           {cue(500, 3000, "今天我们做牛肉粉", "Today we make beef noodle soup")});
         project->detectedLanguage = "zh";
         openTools(&c.navigator, stage(c, project), {});
       }},
      {"fillers-sheet",
       [](GalleryContext &c) {
         Segments cues = cookingCues();
         cues[0].text = "Ờ xin chào các bạn, ừm hôm nay mình nấu phở bò";
         cues[2].text = "Thêm quế, hồi, à thảo quả đã nướng thơm";
         cues[3].text = "Ờ bánh phở trụng qua nước sôi rồi cho ra bát";
         openFillersSheet(&c.navigator, stage(c, sheetProject(c, "1765950006000", "vi", cues)));
       }},
      {"silences-sheet",
       [](GalleryContext &c) {
         openSilencesSheet(&c.navigator, stage(c, sheetProject(c, "1765950007000", "vi", cookingCues())), {});
       }},
      {"replace-sheet",
       [](GalleryContext &c) {
         Segments cues = cookingCues();
         cues[0].text = "Xin chào, hôm nay mình làm phụ để cho video nấu phở";
         cues[1].text = "Phụ để giúp người xem theo dõi dễ hơn";
         cues[3].text = "Nhớ bật phụ để khi xem nhé";
         Panel *panel = openReplaceSheet(&c.navigator, stage(c, sheetProject(c, "1765950008000", "vi", cues)),
                                         c.services.dataDir());
         const QList<QLineEdit *> fields = panel->content()->findChildren<QLineEdit *>();
         fields[0]->setText("phụ để");
         fields[1]->setText("phụ đề");
       }},
  };
}

}  // namespace vexila
