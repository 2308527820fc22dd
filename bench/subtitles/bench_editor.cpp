// Measures the editor session on a large project: 3 000 cues of 10 words (30 000 words) with
// karaoke on, so that every time line rebuild aligns the words of every cue.
//   1. opening: EditorSession over the project (target: under 300 ms with the list);
//   2. apply of one edited cue, and undo (target: under 5 ms each; the
//      save starts on the main thread and encodes and writes on a worker);
//   3. encoding the project to its file's text, which the save does on its worker.
// Usage: bench_editor
#include "bench_timing.h"
#include "core/project.h"
#include "speech/cue_edits.h"
#include "subtitles/cue_list_model.h"
#include "subtitles/editor_session.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace vexila;

namespace {

ProjectPtr largeProject(const QString &dir) {
  static const QStringList vocabulary = {"xin", "chào", "các", "bạn", "hôm",   "nay",  "chúng", "ta",
                                         "nói", "về",   "phụ", "đề",  "tiếng", "Việt", "thật",  "đẹp"};
  auto project = std::make_shared<Project>("1", dir, currentTimestamp(), "vi");
  project->width = 1080;
  project->height = 1920;
  qint64 t = 0;
  for (int c = 0; c < 3000; ++c) {
    QStringList text;
    const qint64 start = t;
    for (int w = 0; w < 10; ++w) {
      const QString word = vocabulary[(c * 7 + w * 3) % vocabulary.size()];
      project->words.append(Segment{t, t + 250, word, {}, std::nullopt});
      text << word;
      t += 260;
    }
    project->segments.append(Segment{start, t, text.join(' '), {}, std::nullopt});
    t += 400;
  }
  project->durationMs = t + 1000;
  project->style = project->style.copyWith({.karaoke = true});
  return project;
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  const ProjectPtr project = largeProject(dir.path());
  std::printf("load average: %s\n", loadAverage().c_str());

  const double openMs = 1e3 * bestOf(3, [&] {
                          EditorSession session(project);
                          CueListModel model(&session);
                        });
  std::printf("open session and cue list, 3000 cues: %.1f ms (target 300)\n", openMs);

  EditorSession session(project);
  CueListModel model(&session);
  const double encodeMs = 1e3 * bestOf(3, [&] { project->encode(); });
  const double timelineMs = 1e3 * bestOf(3, [&] { project->timeline(); });
  double applyMs = 1e300, undoMs = 1e300;
  for (int i = 0; i < 5; ++i) {
    const Segments edited = setText(session.cues(), 1500, QString("câu sửa %1").arg(i));
    applyMs = std::min(applyMs, 1e3 * secondsOf([&] { session.apply(edited); }));
    undoMs = std::min(undoMs, 1e3 * secondsOf([&] { session.undo(); }));
  }
  session.lastSave().waitForFinished();
  std::printf("apply one edited cue: %.2f ms (target 5, save excluded)\n", applyMs);
  std::printf("undo: %.2f ms (target 5, save excluded)\n", undoMs);
  std::printf("time line built from nothing (part of opening): %.2f ms\n", timelineMs);
  std::printf("encoding of the project (on the save's worker): %.2f ms\n", encodeMs);
  return 0;
}
