/*
 * Tests saveToVideoAlbum, which copies a finished video into an album folder and returns the
 * copy's path. Repeated saves pick the next free name, and the folder is created on demand.
 * Failures come out as SaveError, whose kind tells unsupported input apart from other failures.
 */
#include "core/video_library.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vexila {
namespace {

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function
// returning a value; returns the path so calls can nest.
QString writeFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

TEST(VideoLibraryTest, CopiesUnderAFreeNameAndLeavesNoTemporaryFile) {
  QTemporaryDir work;
  const QString video = writeFile(work.filePath("subtitled.mp4"), QByteArray(1000, 'v'));
  // The album does not exist yet and sits two levels deep, so the first save must create it.
  const QString album = work.filePath("Videos/Vexila");
  EXPECT_EQ(saveToVideoAlbum(video, album), album + "/subtitled.mp4");
  EXPECT_EQ(saveToVideoAlbum(video, album), album + "/subtitled (2).mp4");
  EXPECT_EQ(saveToVideoAlbum(video, album), album + "/subtitled (3).mp4");
  // Hidden files are listed too, so a leftover temporary copy would show up; the list is sorted by
  // name.
  const QStringList all = QDir(album).entryList(QDir::Files | QDir::Hidden);
  EXPECT_EQ(all, QStringList({"subtitled (2).mp4", "subtitled (3).mp4", "subtitled.mp4"}));
  QFile copy(album + "/subtitled (2).mp4");
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), QByteArray(1000, 'v'));
}

TEST(VideoLibraryTest, FailuresAreSortedIntoTheirKinds) {
  QTemporaryDir work;
  const QString text = writeFile(work.filePath("subtitles.srt"), "1\n00:00:00,000 --> 00:00:01,000\nXin chào\n");
  const QString video = writeFile(work.filePath("subtitled.mp4"), "video");
  const QString blocked = writeFile(work.filePath("plain-file"), "");  // a file where the folder should be
  const struct {
    QString file, folder;
    SaveFailure kind;
  } cases[] = {
      {text, work.filePath("album"), SaveFailure::unsupportedFormat},
      {work.filePath("missing.mp4"), work.filePath("album"), SaveFailure::unexpected},
      {video, blocked + "/Vexila", SaveFailure::unexpected},
  };
  for (const auto &c : cases) {
    try {
      saveToVideoAlbum(c.file, c.folder);
      ADD_FAILURE() << c.file.toStdString();
    } catch (const SaveError &error) {
      EXPECT_EQ(error.kind(), c.kind) << c.file.toStdString();
    }
  }
  // The album may have been created but must hold no partial copy.
  EXPECT_FALSE(QDir(work.filePath("album")).exists() && !QDir(work.filePath("album")).isEmpty());
}

}  // namespace
}  // namespace vexila
