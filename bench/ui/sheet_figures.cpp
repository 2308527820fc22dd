#include "sheet_figures.h"

#include "bench_timing.h"
#include "core/project.h"
#include "core/timestamp.h"
#include "subtitles/editor_session.h"
#include "subtitles/my_styles.h"
#include "subtitles/subtitle_renderer.h"
#include "subtitles/ui/player_view.h"
#include "subtitles/ui/silences_sheet.h"
#include "subtitles/ui/style_sheet.h"

#include <QDir>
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
  // The editor's player at the output size, its overlay redrawn after every change as the
  // editor does it: the parts around the text, each on an image of its own.
  PlayerView player;
  player.resize(1080, 1920);
  const FrameState shown{.cue = 0, .word = -1, .progress = 1, .hook = -1, .bar = -2};
  player.setOverlay([&](QSizeF size) {
    const Project &p = session.project();
    return frameParts(size, shown, p.segments, p.style, p.hook, [&p](const QString &text) { return p.pinyinOf(text); });
  });
  for (const char *slider : {"Cỡ", "Vị trí"}) {
    StyleSheet sheet(session.project().style, true, stylesDir,
                     [&](const SubtitleStyle &style) { session.setStyle(style); });
    QSlider *drag = nullptr;
    for (QSlider *s : sheet.findChildren<QSlider *>())
      if (s->accessibleName() == slider) drag = s;
    const int steps = drag->maximum() - drag->minimum() + 1;
    // One step of the drag: the style changes, the session takes it and saves the project, the
    // overlay is drawn.
    const double threadBefore = threadCpuSeconds(), processBefore = processCpuSeconds();
    const double seconds = secondsOf([&] {
      for (int value = drag->minimum(); value <= drag->maximum(); ++value) {
        drag->setValue(value);
        player.refreshOverlay();
      }
    });
    // The saves run on workers: waited for, so that their work is counted.
    session.lastSave().waitForFinished();
    const double threadMs = (threadCpuSeconds() - threadBefore) * 1000 / steps;
    const double processMs = (processCpuSeconds() - processBefore) * 1000 / steps;
    std::printf(
        "dragging \"%s\": %.0f overlay frames/s at 1080 x 1920, target >= 30; processor time per step "
        "%.1f ms on the main thread, %.1f ms in all (load average %s)\n",
        slider, steps / seconds, threadMs, processMs, loadAverage().c_str());
  }

  double slowest = 0;
  for (int threshold = SilencesSheet::kMinMs; threshold <= SilencesSheet::kMaxMs; threshold += SilencesSheet::kStepMs)
    slowest = std::max(slowest, bestOf(3, [&] { proposeSilenceCuts(session, threshold, true); }));
  std::printf("cut-silences summary on a 30-minute talk (%lld words): slowest step %.2f ms, target <= 16 ms\n",
              static_cast<long long>(project->words.size()), slowest * 1000);
  session.lastSave().waitForFinished();
}
