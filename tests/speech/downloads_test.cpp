/*
 * Tests Downloads, which runs model downloads through a ModelStore, keeps per-file progress,
 * errors and cancellations, and emits changed on each update. The fixture records every changed
 * notification with the progress values it saw. A completion callback collects the files that
 * finished. Before a download runs, the voice-activity model must be present, and concurrent
 * downloads share that one fetch. waitUntilIdle treats an empty progress map as no download
 * running.
 */
#include "speech/downloads.h"

#include "download_fixture.h"

using namespace vexila;

namespace {

class DownloadsTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    downloads = std::make_unique<Downloads>(makeStore(), [this](const ModelInfo &model) { done.append(model.file); });
    // Runs in the tests' thread, so notification counts can be checked right after a call.
    QObject::connect(downloads.get(), &Downloads::changed, [this] {
      ++notifications;
      for (auto it = downloads->progress().begin(); it != downloads->progress().end(); ++it)
        seen[it.key()].push_back(it.value());
    });
  }

  void putVoiceActivityModel() {
    QDir().mkpath(dataDir);
    // With the voice-activity model already on disk, no request for it is made.
    writeFile(modelPath(vad), vad.content);
  }

  bool waitUntilIdle() {
    return runEventsUntil([this] { return downloads->progress().isEmpty(); });
  }

  // Serves `model` at `path` up to `cut` bytes, then keeps the connection open silently.
  void stallAt(const ServedModel &model, qint64 cut) {
    server.route(model.path, [content = model.content, cut](const HttpRequest &request) {
      HttpReply reply = fileReply(content, request);
      reply.cutAfter = cut;
      reply.stallAtCut = true;
      return reply;
    });
  }

  std::unique_ptr<Downloads> downloads;
  QStringList done;
  int notifications = 0;
  std::map<QString, std::vector<double>> seen;  // progress values seen at each notification
};

TEST_F(DownloadsTest, RunsADownloadAndMakesTheModelTheChosenOne) {
  putVoiceActivityModel();
  downloads->start(small.info);
  EXPECT_TRUE(downloads->isDownloading(small.info));
  // Progress shows 0 as soon as start returns, in the single notification that start emits.
  EXPECT_EQ(downloads->progress().value(small.info.file, -1), 0.0);
  EXPECT_EQ(notifications, 1);
  ASSERT_TRUE(waitUntilIdle());

  EXPECT_EQ(done, QStringList{"small.bin"});
  EXPECT_TRUE(makeStore().has(small.info));
  EXPECT_TRUE(downloads->errors().isEmpty());
  EXPECT_FALSE(downloads->isDownloading(small.info));
  // With nothing running, overall falls back to 0.
  EXPECT_EQ(downloads->overall(), 0.0);
  EXPECT_EQ(server.requestCount(vad.path), 0);
}

TEST_F(DownloadsTest, ReportsProgressInHalfPercentSteps) {
  putVoiceActivityModel();
  downloads->start(small.info);
  ASSERT_TRUE(waitUntilIdle());
  const std::vector<double> &fractions = seen[small.info.file];
  ASSERT_GE(fractions.size(), 2u);
  EXPECT_EQ(fractions.front(), 0.0);
  EXPECT_EQ(fractions.back(), 1.0);
  // Reports are throttled: each differs from the last by at least half a percent, so the 300 KiB
  // file gives at most 201 reports.
  for (size_t i = 1; i < fractions.size(); ++i) EXPECT_GE(fractions[i] - fractions[i - 1], 0.005) << "report " << i;
}

TEST_F(DownloadsTest, FetchesTheVoiceActivityModelFirstAndOnceForAll) {
  downloads->start(small.info);
  downloads->start(base.info);
  ASSERT_TRUE(waitUntilIdle());

  EXPECT_EQ(server.requestCount(vad.path), 1);
  // One voice-activity request, then one per recognition model.
  ASSERT_EQ(server.requests().size(), 3u);
  EXPECT_EQ(server.requests()[0].path, vad.path);
  EXPECT_EQ(readAll(modelPath(vad)), vad.content);
  EXPECT_TRUE(makeStore().has(small.info));
  EXPECT_TRUE(makeStore().has(base.info));
  EXPECT_EQ(done.size(), 2);
  EXPECT_FALSE(done.contains(vad.info.file)) << "the voice-activity model is never made the chosen one";
}

TEST_F(DownloadsTest, AFailedVoiceActivityFetchFailsTheDownloadsWaitingForIt) {
  server.route(vad.path, [](const HttpRequest &) {
    HttpReply missing;
    missing.status = 404;
    return missing;
  });
  downloads->start(small.info);
  downloads->start(base.info);
  ASSERT_TRUE(waitUntilIdle());
  EXPECT_EQ(downloads->errors().value(small.info.file), "HTTP 404");
  EXPECT_EQ(downloads->errors().value(base.info.file), "HTTP 404");
  // The failure is passed to both waiting downloads before either model is requested.
  EXPECT_EQ(server.requestCount(small.path), 0);
  EXPECT_TRUE(done.isEmpty());
}

TEST_F(DownloadsTest, IgnoresASecondStartOfARunningDownload) {
  putVoiceActivityModel();
  stallAt(small, 1000);
  downloads->start(small.info);
  ASSERT_TRUE(runEventsUntil([&] { return server.requestCount(small.path) == 1; }));
  const int before = notifications;
  downloads->start(small.info);
  // A start for a running download emits nothing and sends no second request.
  EXPECT_EQ(notifications, before);
  // Cancelling releases the stalled connection so that the test can end.
  downloads->cancel(small.info);
  ASSERT_TRUE(waitUntilIdle());
  EXPECT_EQ(server.requestCount(small.path), 1);
}

TEST_F(DownloadsTest, CancellingStoresNoErrorAndTheNextStartResumes) {
  putVoiceActivityModel();
  stallAt(small, 150000);
  stallAt(base, 50000);
  downloads->start(small.info);
  downloads->start(base.info);
  ASSERT_TRUE(runEventsUntil([&] {
    // The thresholds lie below the stall points: 150000 of 300 KiB is about 0.49, and 50000 of 200
    // KiB is about 0.24. Each connection therefore reaches its threshold before it stalls.
    return downloads->progress().value(small.info.file) >= 0.45 && downloads->progress().value(base.info.file) >= 0.2;
  }));
  // overall is the mean of the running downloads' fractions.
  EXPECT_DOUBLE_EQ(downloads->overall(),
                   (downloads->progress().value(small.info.file) + downloads->progress().value(base.info.file)) / 2);

  downloads->cancel(small.info);
  // The mark is set at once, before the worker stops.
  EXPECT_TRUE(downloads->cancelled().contains(small.info.file));
  ASSERT_TRUE(runEventsUntil([&] { return !downloads->isDownloading(small.info); }));
  EXPECT_TRUE(downloads->isDownloading(base.info)) << "only the cancelled download stops";
  EXPECT_TRUE(downloads->errors().isEmpty());
  EXPECT_TRUE(done.isEmpty());
  // Everything received before the cancel stays in the part file.
  EXPECT_EQ(QFileInfo(partPath(small)).size(), 150000);
  downloads->cancel(base.info);
  ASSERT_TRUE(waitUntilIdle());

  // Replaces the stalling route so that the resumed request completes.
  server.serveFile(small.path, small.content);
  downloads->start(small.info);
  EXPECT_FALSE(downloads->cancelled().contains(small.info.file));
  ASSERT_TRUE(runEventsUntil([&] { return !downloads->isDownloading(small.info); }));
  EXPECT_EQ(done, QStringList{"small.bin"});
  // The resumed request asks only for the bytes after the kept part.
  EXPECT_EQ(server.requests().back().range, "bytes=150000-");
  EXPECT_EQ(readAll(modelPath(small)), small.content);
}

TEST_F(DownloadsTest, StoresTheMessageOfAFailedDownload) {
  putVoiceActivityModel();
  ModelInfo unreachable = small.info;
  unreachable.url = QString("http://127.0.0.1:%1/small.bin").arg(closedLocalPort());
  ModelInfo corrupt = base.info;
  corrupt.sha256 = sha256Hex("something else");
  downloads->start(unreachable);
  downloads->start(corrupt);
  ASSERT_TRUE(waitUntilIdle());
  // A closed port yields the no-network message. Errors are keyed by file name, which the altered
  // URL leaves unchanged.
  EXPECT_EQ(downloads->errors().value(small.info.file), "Không có kết nối mạng. Phần đã tải được giữ lại.");
  // A wrong digest yields the checksum message.
  EXPECT_EQ(downloads->errors().value(base.info.file), "Tệp tải về bị hỏng (sai checksum), hãy thử lại");
  EXPECT_TRUE(done.isEmpty());

  downloads->start(base.info);
  EXPECT_FALSE(downloads->errors().contains(base.info.file)) << "a new start clears the old error";
  ASSERT_TRUE(waitUntilIdle());
  EXPECT_FALSE(downloads->errors().contains(base.info.file));
}

}  // namespace
