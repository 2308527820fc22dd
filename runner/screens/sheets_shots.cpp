// The editor's sheets, each opened over the editor screen of a project made in the gallery's
// data folder, the way a person opens them there.

#include "core/app_services.h"
#include "core/ui/overlay.h"
#include "core/ui/panel.h"
#include "editor_host.h"
#include "gallery.h"
#include "subtitles/my_styles.h"
#include "subtitles/ui/cue_edit_sheet.h"
#include "subtitles/ui/editor_screen.h"
#include "subtitles/ui/fillers_sheet.h"
#include "subtitles/ui/hook_sheet.h"
#include "subtitles/ui/replace_sheet.h"
#include "subtitles/ui/silences_sheet.h"
#include "subtitles/ui/style_card.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>

namespace vexila {

namespace {

// Builds a Segment from its times and text; the translation is set only when one is given, so a
// cue without one keeps the field at its default.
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
    // Splits on spaces only, so punctuation stays on its word ("bạn,"). The cue's span is divided
    // evenly and the remainder dropped: the first cooking cue, 400–2600 ms with 10 words, gives
    // 220 ms each (first word 400–620, last 2380–2600), while 1000 ms over 3 words would give 333
    // ms each and leave the last word ending at start + 999. std::max keeps an empty text from
    // dividing by zero; such a cue adds no words.
    const qint64 each = (c.endMs - c.startMs) / std::max<qsizetype>(1, parts.size());
    for (int i = 0; i < parts.size(); ++i)
      words.append(cue(c.startMs + i * each, c.startMs + (i + 1) * each, parts[i]));
  }
  return words;
}

// Five Vietnamese cues; the third and fourth touch at 7800 ms with no gap, while the others have
// 400–600 ms between them.
Segments cookingCues() {
  return {cue(400, 2600, "Xin chào các bạn, hôm nay mình nấu phở bò"),
          cue(3000, 5200, "Đầu tiên là nước dùng, hầm xương trong sáu tiếng"),
          cue(5800, 7800, "Thêm quế, hồi, thảo quả đã nướng thơm"),
          cue(7800, 9800, "Bánh phở trụng qua nước sôi rồi cho ra bát"),
          cue(10200, 11800, "Thịt bò thái mỏng, xếp lên trên bánh phở")};
}

// A portrait project of `cues` with its video in the store.
ProjectPtr sheetProject(GalleryContext &c, const QString &language, const Segments &cues) {
  // A 360 × 640 clip project made in the gallery's data folder.
  ProjectPtr project = clipProject(c.services.dataDir(), QSize(360, 640), language);
  project->name = QStringLiteral(u"Nấu phở bò");
  project->segments = cues;
  // Word times are derived from the cues so that views working per word have data that agrees with
  // them.
  project->words = wordsOf(cues);
  return project;
}

// The editor on `project`, showing its first cue.
EditorHost *editorOn(GalleryContext &c, ProjectPtr project) {
  // Seeks 300 ms into the first cue (400 + 300 = 700 for the cooking cues) so the editor is inside
  // it; a project with no cues starts at 0.
  const qint64 first = project->segments.isEmpty() ? 0 : project->segments.first().startMs + 300;
  return openEditor(c, std::move(project), first);
}

// Returns the content of the overlay open over `root`. The result is dereferenced, so call it only
// after a sheet has been opened.
QWidget *openSheet(QWidget *root) { return openOverlay(root)->content(); }

// Clicks the first button under `root` whose text matches exactly. When no button matches, nothing
// happens.
void press(QWidget *root, const QString &text) {
  for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
    if (button->text() == text) return button->click();
}

// Sends only the key press, synchronously. No release event follows.
void pressKey(QWidget *target, int key) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &down);
}

// The style sheet opened from the editor's button, the data folder holding `saved` as the only
// saved styles.
QWidget *styleSheetShot(GalleryContext &c, const QList<SavedStyle> &saved, const SubtitleStyle &style) {
  // The file is removed first so that the sheet lists exactly `saved` and nothing left from an
  // earlier shot; each entry is then added through a fresh MyStyles on the same folder.
  QFile::remove(QDir(c.services.dataDir()).filePath("my_styles.json"));
  for (const SavedStyle &entry : saved) MyStyles(c.services.dataDir()).add(entry.name, entry.style);
  ProjectPtr project = sheetProject(c, "vi", cookingCues());
  project->style = style;
  EditorHost *host = editorOn(c, project);
  // The editor's style button opens the sheet that openSheet then returns.
  buttonNamed(host, QStringLiteral(u"Kiểu chữ"))->click();
  return openSheet(host);
}

// Three saved styles built from presets 2–4 with a changed font, animation or karaoke. It is
// called twice in "style-sheet-saved", where entry 1 ("Vàng rực") becomes the project's style.
QList<SavedStyle> threeSavedStyles() {
  return {{"Mẫu 1", kStylePresets[2].style.copyWith({.font = "Montserrat"})},
          {"Vàng rực", kStylePresets[3].style.copyWith({.animation = CueAnimation::pop, .font = "Anton"})},
          {"Kênh nấu ăn", kStylePresets[4].style.copyWith({.font = "Baloo2", .karaoke = true})}};
}

// The cue edit sheet of the first cue, opened with Enter while the editor shows it, on `tab`.
void cueSheetShot(GalleryContext &c, ProjectPtr project, const QString &tab = {}) {
  // Enter on the editor opens the sheet of the cue shown; the tab, when one is given, is then
  // picked by its button text.
  EditorHost *host = editorOn(c, std::move(project));
  pressKey(host->editor, Qt::Key_Return);
  if (!tab.isEmpty()) press(openSheet(host), tab);
}

EditorHost *toolsShot(GalleryContext &c, ProjectPtr project) {
  EditorHost *host = editorOn(c, std::move(project));
  // Searches the whole host for the tools button, not only the editor.
  press(host, QStringLiteral(u"Công cụ"));
  return host;
}

ProjectPtr keywordProject(GalleryContext &c) {
  Segments cues = cookingCues();
  // A keyword on the first cue, for the word-highlighting tab.
  cues[0].keywords = {"phở"};
  return sheetProject(c, "vi", cues);
}

}  // namespace

QList<GalleryShot> sheetsShots() {
  return {
      {"style-sheet", [](GalleryContext &c) { styleSheetShot(c, {}, kDefaultStyle); }},
      {"style-sheet-saved",
       [](GalleryContext &c) { styleSheetShot(c, threeSavedStyles(), threeSavedStyles()[1].style); }},
      {"save-style-dialog",
       [](GalleryContext &c) {
         // Clicking the save card opens the save dialog over the style sheet.
         styleSheetShot(c, threeSavedStyles(), kDefaultStyle)->findChild<SaveStyleCard *>()->click();
       }},
      {"cue-sheet-words", [](GalleryContext &c) { cueSheetShot(c, keywordProject(c), "Tô từ"); }},
      {"cue-sheet-split", [](GalleryContext &c) { cueSheetShot(c, keywordProject(c), "Tách"); }},
      {"cue-sheet-times", [](GalleryContext &c) { cueSheetShot(c, keywordProject(c), "Thời gian"); }},
      {"cue-sheet-pinyin",
       [](GalleryContext &c) {
         ProjectPtr project = sheetProject(c, "zh",
                                           {cue(500, 3000, "今天我们做牛肉粉", "Hôm nay chúng ta làm phở bò"),
                                            cue(3200, 6000, "先熬六个小时的骨头汤", "Trước tiên hầm xương sáu tiếng")});
         // Bilingual with pinyin, so the cue sheet shows the Chinese text, its translation and
         // pinyin.
         project->style = kDefaultStyle.copyWith({.bilingual = true, .pinyin = true});
         cueSheetShot(c, project);
       }},
      {"hook-sheet",
       [](GalleryContext &c) {
         ProjectPtr project = sheetProject(c, "vi", cookingCues());
         project->hook = "3 mẹo nấu phở ngon như ngoài hàng";
         EditorHost *host = editorOn(c, project);
         // As the hook tile of the cue list does: from the start, where the title shows.
         host->editor->seek(0);
         openHookSheet(host->editor, host->session());
       }},
      {"tools-sheet", [](GalleryContext &c) { toolsShot(c, sheetProject(c, "vi", cookingCues())); }},
      {"tools-sheet-bilingual",
       [](GalleryContext &c) {
         // The language is "auto" and the detected language is set separately to "zh".
         ProjectPtr project =
             sheetProject(c, "auto", {cue(500, 3000, "今天我们做牛肉粉", "Today we make beef noodle soup")});
         project->detectedLanguage = "zh";
         toolsShot(c, project);
       }},
      {"fillers-sheet",
       [](GalleryContext &c) {
         Segments cues = cookingCues();
         // Filler words are put into cues 0, 2 and 3 so that the fillers sheet has matches to
         // list.
         cues[0].text = "Ờ xin chào các bạn, ừm hôm nay mình nấu phở bò";
         cues[2].text = "Thêm quế, hồi, à thảo quả đã nướng thơm";
         cues[3].text = "Ờ bánh phở trụng qua nước sôi rồi cho ra bát";
         EditorHost *host = editorOn(c, sheetProject(c, "vi", cues));
         openFillersSheet(host->editor, host->session());
       }},
      {"silences-sheet",
       [](GalleryContext &c) {
         EditorHost *host = editorOn(c, sheetProject(c, "vi", cookingCues()));
         openSilencesSheet(host->editor, host->session(), {});
       }},
      {"replace-sheet",
       [](GalleryContext &c) {
         Segments cues = cookingCues();
         // The same misspelling, "phụ để", goes into cues 0, 1 and 3 so that the replace sheet has
         // several matches.
         cues[0].text = "Xin chào, hôm nay mình làm phụ để cho video nấu phở";
         cues[1].text = "Phụ để giúp người xem theo dõi dễ hơn";
         cues[3].text = "Nhớ bật phụ để khi xem nhé";
         EditorHost *host = editorOn(c, sheetProject(c, "vi", cues));
         Panel *panel = openReplaceSheet(host->editor, host->session(), c.services.dataDir());
         const QList<QLineEdit *> fields = panel->content()->findChildren<QLineEdit *>();
         // The first line edit found is filled as the search field and the second as the
         // replacement; this relies on the sheet holding at least two line edits in that order.
         fields[0]->setText("phụ để");
         fields[1]->setText("phụ đề");
       }},
  };
}

}  // namespace vexila
