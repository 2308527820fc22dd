/*
 * Builds the shared fixture used by the session and clock tests: a 10-second 1080×1920 project
 * with four two-word cues, each split into two word timings, saved into its own folder under a
 * temporary store. readBack lists the store to get what is on disk, and fileBytes reads the raw
 * project file.
 */
#include "editor_project.h"

#include "core/project_store.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vexila;

Segment cueOf(qint64 start, qint64 end, const QString &text) {
  Segment cue;
  cue.startMs = start;
  cue.endMs = end;
  cue.text = text;
  return cue;
}

EditorProject::EditorProject() {
  const QString dir = data.filePath("projects/1714550000123");
  QDir().mkpath(dir);
  project = std::make_shared<Project>("1714550000123", dir, currentTimestamp(), "vi");
  project->width = 1080;
  project->height = 1920;
  project->durationMs = 10000;
  project->segments = {cueOf(0, 1000, "một hai"), cueOf(2000, 3000, "ba bốn"), cueOf(4000, 5000, "năm sáu"),
                       cueOf(6000, 7000, "bảy tám")};
  for (const Segment &cue : project->segments) {
    const QStringList words = cue.text.split(' ');
    // Each word gets half of its one-second cue. For example, the cue 2000–3000 gives the words
    // 2000–2500 and 2500–3000. Every cue text has exactly two words, so words[1] exists.
    project->words.append(cueOf(cue.startMs, cue.startMs + 500, words[0]));
    project->words.append(cueOf(cue.startMs + 500, cue.endMs, words[1]));
  }
  project->exportPath = dir + "/subtitled.mp4";
  // Waiting here means the file exists before any test reads or removes it.
  project->save().waitForFinished();
}

ProjectPtr EditorProject::readBack() const {
  const QList<ProjectPtr> listed = ProjectStore(data.path()).list();
  EXPECT_EQ(listed.size(), 1);
  return listed.value(0);
}

QByteArray EditorProject::fileBytes() const {
  QFile file(project->filePath());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
