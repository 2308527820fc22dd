/*
 * Tests ProjectStore on a temporary folder. It creates projects from a copied video or a YouTube
 * id, lists them newest first, and skips damaged folders and removes leftovers. It also duplicates
 * and removes them. Each test gets a fresh store rooted inside its own temporary folder.
 * Operations return futures, and the tests wait on them with result() or waitForFinished().
 */
#include "core/project_store.h"

#include "core/project_leftovers.h"
#include "text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

using namespace vexila;

namespace {

class ProjectStoreTest : public ::testing::Test {
 protected:
  // Writes a small text file as the source video, then blocks on the create future until the
  // project exists.
  ProjectPtr createProject() {
    writeText(video, "not really a video");
    return store.create(video, "vi").result();
  }

  // Declared before store and video, which are built from its path; members are made in
  // declaration order.
  QTemporaryDir tmp;
  ProjectStore store{tmp.path()};
  QString video = tmp.filePath("clip.mov");
};

}  // namespace

// Listing must not make the projects folder as a side effect.
TEST_F(ProjectStoreTest, ListWithoutProjectsFolderIsEmptyAndCreatesNothing) {
  EXPECT_TRUE(store.list().isEmpty());
  EXPECT_FALSE(QDir(store.root()).exists());
}

TEST_F(ProjectStoreTest, CreateCopiesTheVideoAndSavesTheProject) {
  const ProjectPtr project = createProject();
  EXPECT_EQ(project->dir, QDir(store.root()).filePath(project->id));
  // The id is the creation time in milliseconds since the epoch.
  EXPECT_EQ(project->id, QString::number(millisecondsSinceEpoch(project->createdAt)));
  EXPECT_EQ(project->language, "vi");
  // The video is copied into the folder as source.mp4 whatever its own name, and the original
  // stays in place.
  EXPECT_EQ(readText(project->dir + "/source.mp4"), "not really a video");
  EXPECT_EQ(readText(video), "not really a video");
  EXPECT_EQ(readText(project->filePath()), project->encode());
}

// Five creations in a row can fall within one millisecond, yet each must get its own id and
// folder.
TEST_F(ProjectStoreTest, ProjectsMadeWithinOneTickGetTheirOwnFolders) {
  QSet<QString> ids;
  for (int i = 0; i < 5; ++i) ids.insert(createProject()->id);
  EXPECT_EQ(ids.size(), 5);
  EXPECT_EQ(store.list().size(), 5);
}

// Prepending keeps `created` newest first. Every planted entry must be left out of the list: a
// plain file, a folder without project.json, and files that are cut off, of the wrong shape, or
// missing keys. So are a bad date, bytes that are not UTF-8, nesting past the depth limit, and a
// folder in place of the file.
TEST_F(ProjectStoreTest, ListIsNewestFirstAndSkipsBrokenFolders) {
  QStringList created;
  for (int i = 0; i < 3; ++i) created.prepend(createProject()->id);
  const QDir root(store.root());
  root.mkdir("empty");
  writeText(root.filePath("stray.txt"), "x");
  const auto broken = [&](const char *name, const QByteArray &text) {
    root.mkdir(name);
    writeText(root.filePath(QString(name) + "/project.json"), text);
  };
  broken("truncated", "{");
  broken("array", "[1, 2]");
  broken("no-id", R"({"createdAt":"2024-01-01T00:00:00.000","width":0,"height":0,"durationMs":0,"segments":[]})");
  broken("bad-date", R"({"id":"x","createdAt":"soon","width":0,"height":0,"durationMs":0,"segments":[]})");
  broken("not-utf8", "\xff\xfe\x00{");
  broken("too-deep", QByteArray("{\"a\":").repeated(100000) + "1" + QByteArray("}").repeated(100000));
  root.mkpath("unreadable/project.json");  // a folder where the file should be

  QStringList listed;
  for (const ProjectPtr &project : store.list()) listed << project->id;
  EXPECT_EQ(listed, created);
}

// listNewest chooses by folder name, so the stray folder is never read. The YouTube project, made
// last, comes first.
TEST_F(ProjectStoreTest, ListNewestReadsOnlyTheProjectsMadeLastByTheirFolderNames) {
  QStringList created;
  for (int i = 0; i < 4; ++i) created.prepend(createProject()->id);
  const ProjectPtr youtube = store.openYoutube("abc123", "vi").result();  // named in microseconds
  created.prepend(youtube->id);
  const QDir root(store.root());
  root.mkdir("stray");  // a name the store does not give: never among the newest
  writeText(root.filePath("stray/project.json"), "{");

  const auto ids = [](const QList<ProjectPtr> &projects) {
    QStringList listed;
    for (const ProjectPtr &project : projects) listed << project->id;
    return listed;
  };
  // The first n of the full newest-first order; an n past the count gives them all and 0 gives
  // none.
  EXPECT_EQ(ids(store.listNewest(3)), created.mid(0, 3));
  EXPECT_EQ(ids(store.listNewest(50)), created);
  EXPECT_TRUE(store.listNewest(0).isEmpty());
}

TEST_F(ProjectStoreTest, ListingRemovesWhatKilledJobsAndWritesLeftBehind) {
  const ProjectPtr project = createProject();
  const QDir dir(project->dir);
  const auto plantLeftovers = [&] {
    writeText(dir.filePath("audio.f32"), "samples");
    writeText(dir.filePath("subtitled.tmp.mp4"), "half an export");
    dir.mkpath("cues");
    writeText(dir.filePath("cues/0.png"), "image");
    writeText(dir.filePath("project.json.tmp"), "{");
    // Dated two minutes back; thumb.jpg.tmp below keeps its fresh time, and of the two temporary
    // files only this one is removed.
    std::filesystem::last_write_time(dir.filePath("project.json.tmp").toStdString(),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2));
    writeText(dir.filePath("thumb.jpg.tmp"), "being written now");
  };
  const auto present = [&](const char *name) { return QFileInfo::exists(dir.filePath(name)); };

  plantLeftovers();
  {
    // Holds the job lock on the folder until the end of this block, so the listing inside must
    // leave the leftovers alone.
    const ProjectJobLock running(project->dir);
    ASSERT_EQ(store.list().size(), 1);
    for (const char *name : {"audio.f32", "subtitled.tmp.mp4", "cues/0.png"}) EXPECT_TRUE(present(name)) << name;
  }
  ASSERT_EQ(store.list().size(), 1);
  for (const char *name : {"audio.f32", "subtitled.tmp.mp4", "cues", "project.json.tmp"}) {
    EXPECT_FALSE(present(name)) << name;
  }
  EXPECT_TRUE(present("thumb.jpg.tmp"));
  EXPECT_TRUE(present("source.mp4"));
  EXPECT_TRUE(present("project.json"));
}

// The id is yt_ plus 16 characters. It is the same for the same video whatever the language, so a
// second open returns that project and makes no new folder. No video is fetched at open, so there
// is no source.mp4.
TEST_F(ProjectStoreTest, OpenYoutubeReusesTheProjectOfTheSameVideo) {
  const ProjectPtr first = store.openYoutube("abc123", "en").result();
  EXPECT_TRUE(first->id.startsWith("yt_"));
  EXPECT_EQ(first->id.size(), 3 + 16);
  EXPECT_EQ(first->youtubeId, QString("abc123"));
  EXPECT_EQ(first->name, QString("Video YouTube"));
  EXPECT_FALSE(QFile::exists(first->dir + "/source.mp4"));
  const ProjectPtr again = store.openYoutube("abc123", "vi").result();
  EXPECT_EQ(again->id, first->id);
  EXPECT_EQ(QDir(store.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
  EXPECT_NE(store.openYoutube("other", "vi").result()->id, first->id);
}

// A duplicate gets a new id, the same cues, the video and thumbnail, and a name made from the
// source's title plus (bản sao). It gets no export path and no exported files.
TEST_F(ProjectStoreTest, DuplicateCopiesVideoAndThumbnailButNoExport) {
  const ProjectPtr source = createProject();
  source->segments = {{0, 1000, "first cue"}};
  source->exportPath = source->dir + "/subtitled.mp4";
  source->save().waitForFinished();
  writeText(source->thumbPath(), "jpeg");
  writeText(source->dir + "/subtitled.mp4", "mp4");
  writeText(source->dir + "/subtitles.srt", "srt");

  const ProjectPtr copy = store.duplicate(*source).result();
  EXPECT_NE(copy->id, source->id);
  EXPECT_EQ(copy->name, QString::fromUtf8("first cue (bản sao)"));
  EXPECT_FALSE(copy->exportPath.has_value());
  EXPECT_GE(copy->createdAt, source->createdAt);
  EXPECT_EQ(copy->segments, source->segments);
  EXPECT_EQ(readText(copy->dir + "/source.mp4"), "not really a video");
  EXPECT_EQ(readText(copy->thumbPath()), "jpeg");
  EXPECT_FALSE(QFile::exists(copy->dir + "/subtitled.mp4"));
  EXPECT_FALSE(QFile::exists(copy->dir + "/subtitles.srt"));
  EXPECT_EQ(readText(copy->filePath()), copy->encode());

  // With a name set, the copy's name comes from it instead of the first cue.
  source->name = "Trip";
  EXPECT_EQ(store.duplicate(*source).result()->name, QString::fromUtf8("Trip (bản sao)"));
}

TEST_F(ProjectStoreTest, DuplicateOfAYoutubeProjectHasNoVideo) {
  const ProjectPtr source = store.openYoutube("abc123", "vi").result();
  const ProjectPtr copy = store.duplicate(*source).result();
  EXPECT_EQ(copy->youtubeId, QString("abc123"));
  EXPECT_FALSE(QFile::exists(copy->dir + "/source.mp4"));
  EXPECT_EQ(copy->name, QString::fromUtf8("Video YouTube (bản sao)"));
}

// Copy failures reach the caller as filesystem_error through the future. Neither the failed create
// nor the failed duplicate leaves a folder, so only the source project's remains.
TEST_F(ProjectStoreTest, FailuresReachTheCallerAndLeaveNoHalfMadeFolder) {
  EXPECT_THROW(store.create(tmp.filePath("no-such-video.mp4"), "vi").waitForFinished(),
               std::filesystem::filesystem_error);
  const ProjectPtr source = createProject();
  QFile::remove(source->dir + "/source.mp4");
  EXPECT_THROW(store.duplicate(*source).waitForFinished(), std::filesystem::filesystem_error);
  EXPECT_EQ(QDir(store.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{source->id});
}

TEST_F(ProjectStoreTest, RemoveDeletesTheWholeFolder) {
  const ProjectPtr project = createProject();
  writeText(project->thumbPath(), "jpeg");
  // The thumbnail is written first, so the folder must go with its contents too.
  store.remove(*project).waitForFinished();
  EXPECT_FALSE(QDir(project->dir).exists());
  EXPECT_TRUE(store.list().isEmpty());
}
