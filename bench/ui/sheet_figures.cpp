#include "sheet_figures.h"

#include "bench_timing.h"
#include "core/project.h"
#include "core/timestamp.h"
#include "speech/pinyin.h"
#include "subtitles/editor_session.h"
#include "subtitles/my_styles.h"
#include "subtitles/subtitle_renderer.h"
#include "subtitles/ui/silences_sheet.h"
#include "subtitles/ui/style_sheet.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSlider>

#include <cstdio>

using namespace vexila;

namespace {

// A 30-minute talk: words of 300 ms with 120 ms between them and a pause of 0.4 … 2.5 s after
// every twelfth word; cues of twelve words.
ProjectPtr talkProject(const QString &folder) {
  const QString dir = QDir(folder).filePath("projects/1765950100000");
  QDir().mkpath(dir);
  auto project = std::make_shared<Project>("1765950100000", dir, currentTimestamp(), "vi");
  project->width = 1080;
  project->height = 1920;
  project->durationMs = 30 * 60 * 1000;
  qint64 at = 500;
  int n = 0;
  Segment cue;
  while (at + 300 < project->durationMs) {
    Segment word;
    word.startMs = at;
    word.endMs = at + 300;
    word.text = QStringLiteral("từ");
    project->words.append(word);
    if (n % 12 == 0) {
      cue = word;
      cue.text.clear();
    }
    cue.endMs = word.endMs;
    cue.text += (cue.text.isEmpty() ? "" : " ") + word.text;
    at += 420;
    if (++n % 12 == 0) {
      project->segments.append(cue);
      at += 400 + (n * 37) % 2100;
    }
  }
  return project;
}

}  // namespace

void printSheetFigures(const QString &folder) {
  const QString stylesDir = QDir(folder).filePath("styles");
  QDir().mkpath(stylesDir);
  for (int i = 0; i < 20; ++i)
    MyStyles(stylesDir).add(QStringLiteral("Mẫu %1").arg(i + 1), kStylePresets[i % kStylePresets.size()].style.copyWith(
                                                                     {.font = kSubtitleFonts[i % 7].family}));
  const double open = bestOf(5, [&] {
    StyleSheet sheet(kDefaultStyle, true, stylesDir, {});
    sheet.resize(435, 796);
    sheet.grab();  // laid out and every card's preview drawn
  });
  std::printf("style sheet with 20 saved styles: opened and drawn in %.0f ms, target <= 150 ms\n", open * 1000);

  ProjectPtr project = talkProject(folder);
  EditorSession session(project);
  QImage overlay(1080, 1920, QImage::Format_ARGB32_Premultiplied);
  double worstRate = 1e9;
  for (const char *slider : {"Cỡ", "Vị trí"}) {
    StyleSheet sheet(session.project().style, true, stylesDir,
                     [&](const SubtitleStyle &style) { session.setStyle(style); });
    QSlider *drag = nullptr;
    for (QSlider *s : sheet.findChildren<QSlider *>())
      if (s->accessibleName() == slider) drag = s;
    const int steps = drag->maximum() - drag->minimum();
    // One step of the drag: the style changes, the session takes it, the overlay is drawn.
    const double seconds = secondsOf([&] {
      for (int value = drag->minimum(); value <= drag->maximum(); ++value) {
        drag->setValue(value);
        overlay.fill(Qt::transparent);
        QPainter painter(&overlay);
        FrameState state;
        state.cue = 0;
        paintFrame(painter, overlay.size(), state, session.cues(), session.project().style, session.project().hook,
                   [](const QString &text) { return toPinyin(text); });
      }
    });
    const double rate = (steps + 1) / seconds;
    worstRate = std::min(worstRate, rate);
    std::printf("dragging \"%s\": %.0f overlay frames/s at 1080 x 1920, target >= 30\n", slider, rate);
  }

  double slowest = 0;
  for (int threshold = SilencesSheet::kMinMs; threshold <= SilencesSheet::kMaxMs; threshold += SilencesSheet::kStepMs)
    slowest = std::max(slowest, bestOf(3, [&] { proposeSilenceCuts(session, threshold, true); }));
  std::printf("cut-silences summary on a 30-minute talk (%lld words): slowest step %.2f ms, target <= 16 ms\n",
              static_cast<long long>(project->words.size()), slowest * 1000);
  session.lastSave().waitForFinished();
}
