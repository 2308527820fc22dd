/*
 * Drives ProjectJobs end to end on real sample videos: recognition, export with a cut, SRT
 * writing, translation, and the ways a job can end early. Each test builds a project through
 * ProjectStore in a temporary data folder and runs a job by awaiting the QFuture it returns. It
 * then checks the job's error and stats strings, the project's fields and the working files left
 * in its folder. Stopping and deleting are driven either from the changed signal or from a 1 ms
 * timer that watches running() and stepIndex(). Two tests register a channel handler for the video
 * engine that answers with fixed facts instead of reading media.
 */
#include "core/project_jobs.h"

#include "core/app_settings.h"
#include "core/data_dir.h"
#include "core/method_channel.h"
#include "core/project_store.h"
#include "core/startup.h"
#include "core/video_engine_client.h"
#include "media/morvelin_native_plugin.h"
#include "pipeline_fixture.h"
#include "speech/cue_edits.h"
#include "speech/dictionary.h"
#include "speech/model_store.h"
#include "speech/normalize.h"
#include "speech/transcribe_job.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

using namespace vexila;

namespace {

using namespace pipeline_fixture;

// True when a file of that name sits directly in the project's folder; the tests use it to check
// that working files are gone.
bool exists(const ProjectPtr &project, const QString &name) {
  return QFileInfo::exists(QDir(project->dir).filePath(name));
}

// Each test is a process of its own (CTest), so the process-wide start-up runs once in it.
class ProjectJobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    // XDG_DATA_HOME points at the test's own temporary home before startUp, so dataDir() and
    // everything stored under it land in that folder.
    qputenv("XDG_DATA_HOME", _home.path().toUtf8());
    dataFolderWithModel(_home.path());
    startUp();
    // The lambda reads settings().model() each time it is called, not once at set-up.
    _models = std::make_unique<ModelStore>(
        dataDir(), [] { return settings().model(); }, testCatalogue());
  }

  ProjectPtr createProject(const QString &video) {
    // Every project is created with language "vi" and waited on, so each test starts with it
    // already stored.
    return await(ProjectStore(dataDir()).create(video, QStringLiteral("vi")));
  }

  QTemporaryDir _home;
  std::unique_ptr<ModelStore> _models;
};

TEST_F(ProjectJobsTest, RecognisesExportsAndWritesSrtLeavingNoWorkingFiles) {
  media::registerMorvelinNativePlugin();
  const ProjectPtr project = createProject(speechVideo());
  ProjectJobs jobs(project, *_models, dataDir());
  // A full recognition run: afterwards the probe's size and length, the model used and the stats
  // line are on the project, and the extracted audio.f32 has been removed.
  await(jobs.transcribe());
  ASSERT_FALSE(jobs.error()) << jobs.error()->toStdString();
  EXPECT_EQ(project->width, 320);
  EXPECT_EQ(project->height, 240);
  EXPECT_NEAR(project->durationMs, 6000, 100);
  EXPECT_EQ(project->model, QStringLiteral("ggml-base-q5_1.bin"));
  EXPECT_FALSE(exists(project, "audio.f32"));
  ASSERT_TRUE(jobs.stats());
  EXPECT_TRUE(jobs.stats()->startsWith("Tách audio ")) << jobs.stats()->toStdString();
  EXPECT_TRUE(jobs.stats()->endsWith("· Nhẹ")) << jobs.stats()->toStdString();

  // The cues are the engine's own segments, normalised, with the user's dictionary applied.
  const QString audio = QDir(project->dir).filePath("reference.f32");
  // A second, independent extraction into reference.f32 feeds a TranscribeJob run directly, which
  // gives the segments and words the project should hold.
  await(VideoEngineClient::extractAudio(QDir(project->dir).filePath("source.mp4"), audio));
  QFile file(audio);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // The file holds raw 32-bit floats, so the sample count is the byte count divided by 4; a
  // trailing partial sample would be dropped.
  std::vector<float> samples(bytes.size() / 4);
  std::memcpy(samples.data(), bytes.constData(), samples.size() * 4);
  TranscribeJob direct(42, _models->path(*_models->preferred()), samples, transcribeThreadCount(),
                       _models->path(_models->catalogue().voiceActivity), "vi");
  const TranscribeResult result = await(direct.result());
  // The project's cues equal the engine's segments after normalizeSegments and then
  // applyDictionary with the stored dictionary, in that order, while the word list is kept as the
  // engine gave it.
  EXPECT_EQ(project->segments, applyDictionary(normalizeSegments(result.segments), Dictionary(dataDir()).load()));
  EXPECT_EQ(project->words, result.words);

  // Export with a cut: the video loses the cut's length.
  project->cuts = {{1000, 2000}};
  const QList<ExportOption> options = exportOptions(320, 240);
  // Exactly one export option exists for a 320x240 source, and that option is the one used.
  ASSERT_EQ(options.size(), 1);
  await(jobs.exportMp4(options.last()));
  ASSERT_FALSE(jobs.error()) << jobs.error()->toStdString();
  const QString exported = QDir(project->dir).filePath("subtitled.mp4");
  EXPECT_EQ(project->exportPath, exported);
  // The cut removes the 1000 ms from 1000 to 2000, so a 6000 ms video comes out near 5000 ms,
  // within 150 ms.
  EXPECT_NEAR(probeDurationMs(exported), project->durationMs - 1000, 150);
  // Neither the cues working entry nor subtitled.tmp.mp4 remains once the export has finished.
  EXPECT_FALSE(exists(project, "cues"));
  EXPECT_FALSE(exists(project, "subtitled.tmp.mp4"));
  ASSERT_TRUE(jobs.stats());
  EXPECT_TRUE(jobs.stats()->startsWith("Xuất xong trong ")) << jobs.stats()->toStdString();

  // exportSubtitles returns the path it wrote, which is subtitles.srt in the project's folder.
  const QString srt = jobs.exportSubtitles(SubtitleFormat::srt);
  EXPECT_EQ(srt, QDir(project->dir).filePath("subtitles.srt"));
  EXPECT_TRUE(QFileInfo::exists(srt));
}

TEST_F(ProjectJobsTest, RecognitionThatHearsNothingKeepsTheEarlierCues) {
  media::registerMorvelinNativePlugin();
  struct Case {
    const char *name;
    std::function<QFuture<void>(ProjectJobs &)> start;
    const char *spokenName;  // of the language the run listened for
    const char *settingsLanguage;
  };
  // Each case runs on the silent video after the project has been given earlier cues, words, a
  // detected language and a model; the failed run must leave all of them as they were.
  const std::vector<Case> cases{
      {"again in English", [](ProjectJobs &jobs) { return jobs.retranscribe(QStringLiteral("en")); }, "Tiếng Anh",
       "en"},
      {"the same language", [](ProjectJobs &jobs) { return jobs.transcribe(); }, "Tiếng Việt", "vi"},
  };
  const Segments cues = {{0, 2500, "Xin chào các bạn"}, {2500, 5000, "hôm nay trời rất đẹp"}};
  const Segments words = {{0, 1000, "Xin"}, {1000, 2500, "chào"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Settings are reset to "vi" in every case, since the English case leaves them at "en".
    settings().setLanguage(QStringLiteral("vi"));
    const ProjectPtr project = createProject(silentVideo());
    project->segments = cues;
    project->words = words;
    project->detectedLanguage = QStringLiteral("vi");
    project->model = QStringLiteral("ggml-small-q5_1.bin");
    await(project->save());

    ProjectJobs jobs(project, *_models, dataDir());
    await(c.start(jobs));

    // The message names the language the run listened for: Tiếng Anh after retranscribe("en"),
    // Tiếng Việt after a plain transcribe.
    EXPECT_EQ(jobs.error(), QStringLiteral("Không nghe thấy lời nói nào trong video. Nếu video có người nói bằng "
                                           "ngôn ngữ khác ") +
                                QString::fromUtf8(c.spokenName) + QStringLiteral(", hãy đổi ngôn ngữ khi tạo dự án."));
    // Asking for English again stores "en" in the settings even though nothing was heard; a plain
    // transcribe leaves "vi".
    EXPECT_EQ(settings().language(), QString::fromUtf8(c.settingsLanguage));
    ProjectPtr stored;
    // The project is looked up again by id in the store on disk, so the checks below cover the
    // saved copy as well as the one in memory.
    for (const ProjectPtr &listed : ProjectStore(dataDir()).list()) {
      if (listed->id == project->id) stored = listed;
    }
    for (const ProjectPtr &read : {project, stored}) {
      ASSERT_TRUE(read);
      EXPECT_EQ(read->segments, cues);
      EXPECT_EQ(read->words, words);
      EXPECT_EQ(read->language, QStringLiteral("vi"));
      EXPECT_EQ(read->detectedLanguage, QStringLiteral("vi"));
      EXPECT_EQ(read->model, QStringLiteral("ggml-small-q5_1.bin"));
    }
    EXPECT_FALSE(exists(project, "audio.f32"));
  }
}

// The three kinds of job that the stop and delete tests start.
enum class Job { transcribe, translate, exportMp4 };

// A project on the speech video, ready for `job`: one that exports or translates has its cues
// (`cueCount` of them for an export) and an earlier export path.
ProjectPtr prepare(const ProjectPtr &project, Job job, int cueCount = 2) {
  // A transcription needs nothing beyond the created project.
  if (job == Job::transcribe) return project;
  project->width = 320;
  project->height = 240;
  project->durationMs = 6000;
  // A recorded earlier export, which a stopped or abandoned export or translation must leave in
  // place.
  project->exportPath = QStringLiteral("/earlier/subtitled.mp4");
  if (job == Job::translate) {
    project->segments = {{0, 3000, "Xin chào các bạn, hôm nay trời rất đẹp."},
                         {3000, 6000, "Chúng ta cùng đi chơi nhé."}};
    return project;
  }
  // The cues share the first 5000 ms evenly and alternate between two lines. With the default of
  // 2, each lasts 2500 ms (0–2500, 2500–5000); with 300, each lasts 16 ms and the last one ends at
  // 4800.
  const qint64 length = 5000 / cueCount;
  for (int i = 0; i < cueCount; ++i) {
    project->segments.append({i * length, (i + 1) * length, i % 2 ? "hôm nay trời rất đẹp" : "Xin chào các bạn"});
  }
  return project;
}

QFuture<void> start(ProjectJobs &jobs, Job job) {
  switch (job) {
    case Job::transcribe:
      return jobs.transcribe();
    case Job::translate:
      return jobs.translate();
    case Job::exportMp4:
      break;
  }
  // exportMp4 breaks out of the switch to this return, which exports with the last option offered
  // for 320x240; any other value of Job also lands here.
  return jobs.exportMp4(exportOptions(320, 240).last());
}

// Every file a transcription or export may create in the project's folder, including the finished
// subtitled.mp4; none of them may be present after a stopped or abandoned job.
const char *const kWorkingFiles[] = {"audio.f32", "cues", "subtitled.tmp.mp4", "subtitled.mp4"};

struct StopCase {
  const char *name;
  Job job;
  int step;  // the step at whose start the stop button is pressed
};

TEST_F(ProjectJobsTest, StoppingAtAnyStepShowsNoErrorAndLeavesNoWorkingFile) {
  media::registerMorvelinNativePlugin();
  // Steps are counted from 0: for recognition, extraction is step 1 and recognition is step 2; for
  // export, drawing is step 0 and burn-in is step 1.
  const std::vector<StopCase> cases = {
      {"extraction", Job::transcribe, 1},
      {"recognition", Job::transcribe, 2},
      {"drawing", Job::exportMp4, 0},
      {"burn-in", Job::exportMp4, 1},
  };
  for (const StopCase &c : cases) {
    const ProjectPtr project = prepare(createProject(speechVideo()), c.job);
    ProjectJobs jobs(project, *_models, dataDir());
    bool stopped = false;
    // The handler runs on every changed signal. The stopped flag makes it cancel only once, on the
    // first signal that shows the job running at the wanted step.
    QObject::connect(&jobs, &ProjectJobs::changed, &jobs, [&] {
      if (jobs.running() && jobs.stepIndex() == c.step && !stopped) {
        stopped = true;
        jobs.cancel();
      }
    });
    await(start(jobs, c.job));
    EXPECT_TRUE(stopped) << c.name;
    // A stop by the user is not an error, and a stopped export keeps the earlier export path.
    EXPECT_FALSE(jobs.error()) << c.name << ": " << jobs.error().value_or("").toStdString();
    EXPECT_FALSE(jobs.running()) << c.name;
    for (const char *leftover : kWorkingFiles) EXPECT_FALSE(exists(project, leftover)) << c.name << ": " << leftover;
    if (c.job == Job::exportMp4) {
      EXPECT_EQ(project->exportPath, QStringLiteral("/earlier/subtitled.mp4")) << c.name;
    }
  }
}

struct DeleteCase {
  const char *name;
  Job job;
  int step;            // the step during which the object is deleted
  const char *marker;  // a working file that must exist first, so that the step's work is under way
};

// A window closed mid-job deletes its ProjectJobs: the job stops, nothing resumes on the deleted
// object (the sanitizer build checks that no freed memory is touched), and the working files go
// once the workers have finished.
TEST_F(ProjectJobsTest, DeletingTheJobsMidWayStopsTheJobAndLeavesNoWorkingFile) {
  media::registerMorvelinNativePlugin();
  const std::vector<DeleteCase> cases = {
      {"extraction", Job::transcribe, 1, nullptr}, {"recognition", Job::transcribe, 2, nullptr},
      {"translation", Job::translate, 1, nullptr}, {"drawing", Job::exportMp4, 0, "cues"},
      {"burn-in", Job::exportMp4, 1, nullptr},
  };
  for (const DeleteCase &c : cases) {
    // Every case is given 300 cues, each 16 ms long by prepare's 5000 / 300.
    const ProjectPtr project = prepare(createProject(speechVideo()), c.job, 300);
    const Segments cuesBefore = project->segments;
    auto jobs = std::make_unique<ProjectJobs>(project, *_models, dataDir());
    std::optional<int> deletedAtStep;
    QTimer watch;
    // Polled every 1 ms, this deletes the jobs object the first time it sees the job running at
    // the case's step (and, for drawing, only once the cues marker is on disk), recording the step
    // it saw.
    QObject::connect(&watch, &QTimer::timeout, [&] {
      // The !jobs check covers the ticks that still arrive after the reset.
      if (!jobs || !jobs->running() || jobs->stepIndex() != c.step) return;
      if (c.marker && !exists(project, c.marker)) return;
      deletedAtStep = jobs->stepIndex();
      jobs.reset();
    });
    watch.start(1);
    const QFuture<void> job = start(*jobs, c.job);
    await(job);  // done when the abandoned job has been wound up
    watch.stop();

    ASSERT_EQ(deletedAtStep, c.step) << c.name;
    // The future the job handed out reports cancelled, while the project's cues and its earlier
    // export path stay unchanged.
    EXPECT_TRUE(job.isCanceled()) << c.name;
    for (const char *leftover : kWorkingFiles) EXPECT_FALSE(exists(project, leftover)) << c.name << ": " << leftover;
    EXPECT_EQ(project->segments, cuesBefore) << c.name;
    if (c.job != Job::transcribe) {
      EXPECT_EQ(project->exportPath, QStringLiteral("/earlier/subtitled.mp4")) << c.name;
    }
  }
}

// A file that is not the catalogue's model is never blamed on the machine's memory: one of
// another size is no model at all, one of the right size that the engine refuses is damaged.
TEST_F(ProjectJobsTest, AModelFileThatIsNotTheCataloguesIsNeverBlamedOnMemory) {
  media::registerMorvelinNativePlugin();
  // The store's preferred model; its file is overwritten in each case.
  const ModelInfo light = *_models->preferred();
  const struct {
    const char *name;
    QByteArray bytes;
    QString error;
  } cases[] = {
      {"another size", "not a model", "Chưa có model nhận diện giọng nói. Hãy tải một model trong mục Model."},
      {"the right size", QByteArray(light.sizeBytes, 'x'),
       "Model \"Nhẹ\" bị hỏng nên đã được xóa khỏi máy. Hãy tải lại model này trong mục Model."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QFile model(_models->path(light));
    ASSERT_TRUE(model.open(QIODevice::WriteOnly | QIODevice::Truncate));
    model.write(c.bytes);
    model.close();
    const ProjectPtr project = createProject(speechVideo());
    ProjectJobs jobs(project, *_models, dataDir());
    await(jobs.transcribe());
    EXPECT_EQ(jobs.error(), c.error);
    // Either way nothing is transcribed, no audio.f32 is left behind, and the store no longer has
    // the model.
    EXPECT_FALSE(project->transcribed());
    EXPECT_FALSE(exists(project, "audio.f32"));
    EXPECT_FALSE(_models->has(light));
  }
}

// A media engine that reports a ten-minute video on a nearly full disk.
void installNearlyFullEngine() {
  // On the platform side of the engine channel: probe reports 1280x720 and 600000 ms, freeBytes
  // reports 50000000, progress reports -1, and every other method gets a null reply.
  MethodChannel(VideoEngineClient::channelName, MethodChannel::Side::Platform)
      .setMethodCallHandler([](const MethodCall &call, ReplySink reply) {
        if (call.method == "probe") {
          reply(MethodReply::value({{"width", 1280}, {"height", 720}, {"durationMs", 600000}, {"mime", "video/mp4"}}));
        } else if (call.method == "freeBytes") {
          reply(MethodReply::value(50'000'000));
        } else if (call.method == "progress") {
          reply(MethodReply::value(-1));
        } else {
          reply(MethodReply::value(nullptr));
        }
      });
}

TEST_F(ProjectJobsTest, NotEnoughSpaceNamesTheNeedAndTheFreeSpace) {
  installNearlyFullEngine();
  const ProjectPtr project = createProject(speechVideo());
  ProjectJobs jobs(project, *_models, dataDir());
  await(jobs.transcribe());
  // The 50 MB in the message matches the 50000000 bytes that freeBytes reports.
  EXPECT_EQ(jobs.error(), QStringLiteral("Không đủ bộ nhớ để tách âm thanh: cần khoảng 138 MB, máy còn 50 MB. "
                                         "Hãy xóa bớt dữ liệu rồi thử lại."));
  EXPECT_EQ(project->durationMs, 600000);  // the probe's facts were saved before the check
  EXPECT_FALSE(exists(project, "audio.f32"));
}

TEST_F(ProjectJobsTest, TranslationFromTheAudioAddsTheEnglishLine) {
  media::registerMorvelinNativePlugin();
  const ProjectPtr project = createProject(speechVideo());
  project->segments = {{0, 3000, "Xin chào các bạn, hôm nay trời rất đẹp."},
                       {3000, 6000, "Chúng ta cùng đi chơi nhé."}};
  project->exportPath = QStringLiteral("/earlier/subtitled.mp4");
  ProjectJobs jobs(project, *_models, dataDir());
  QStringList steps;
  // Records each distinct step label seen while the job runs, in the order first seen.
  QObject::connect(&jobs, &ProjectJobs::changed, &jobs, [&] {
    if (jobs.running() && jobs.stepLabel() && !steps.contains(*jobs.stepLabel())) steps << *jobs.stepLabel();
  });
  await(jobs.translate());

  // Two steps: audio extraction, then translation to English.
  EXPECT_EQ(steps, (QStringList{"Tách âm thanh", "Dịch sang tiếng Anh"}));
  ASSERT_FALSE(jobs.error()) << jobs.error()->toStdString();
  EXPECT_TRUE(std::any_of(project->segments.begin(), project->segments.end(),
                          [](const Segment &cue) { return cue.translation.has_value(); }));
  // Translating turns on bilingual style, records "whisper" as the engine and clears the earlier
  // export path; the stored project gets the same cues, still two of them.
  EXPECT_TRUE(project->style.bilingual);
  EXPECT_EQ(project->translationEngine, QStringLiteral("whisper"));
  EXPECT_FALSE(project->exportPath);
  EXPECT_EQ(ProjectStore(dataDir()).list().value(0)->segments, project->segments);
  EXPECT_EQ(project->segments.size(), 2);
  EXPECT_FALSE(exists(project, "audio.f32"));
}

TEST_F(ProjectJobsTest, TranslationOfNonVietnameseSpeechStartsNothing) {
  // With an English project, translate only shows a toast; the nearly full engine is installed,
  // yet no step runs.
  installNearlyFullEngine();
  const ProjectPtr project = createProject(speechVideo());
  project->language = "en";
  project->segments = {{0, 1000, "Hello"}};
  ProjectJobs jobs(project, *_models, dataDir());
  QStringList toasts;
  QObject::connect(&jobs, &ProjectJobs::toast, &jobs, [&](const QString &text) { toasts << text; });
  bool started = false;
  // The started flag latches to true if any changed signal shows the job running.
  QObject::connect(&jobs, &ProjectJobs::changed, &jobs, [&] { started = started || jobs.running(); });
  await(jobs.translate());
  EXPECT_EQ(toasts, QStringList{"Chưa hỗ trợ dịch Tiếng Anh sang tiếng Việt."});
  EXPECT_FALSE(started);
}

}  // namespace
