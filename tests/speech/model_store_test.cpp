/*
 * Tests ModelStore: where models lie, which files on disk count as models, which one is preferred,
 * and the removal of retired files. It also tests download, which fetches into a ".part" file
 * beside the model, resumes it with a Range header, checks size and digest, and then moves it into
 * place. Downloads report through callbacks; the helpers collect them into an Outcome and run the
 * event loop until done is called. Each error carries a kind and a message, and the cases check
 * which failures keep the part file for a later resume.
 */
#include "speech/model_store.h"

#include "download_fixture.h"

#include <QTimer>

#include <atomic>

using namespace vexila;

namespace {

// What a download reported: whether done ran, its error if any, and each progress byte count.
struct Outcome {
  bool finished = false;
  std::optional<DownloadError> error;
  std::vector<qint64> progress;
};

class ModelStoreTest : public DownloadTest {
 protected:
  // Starts a download whose callbacks fill `outcome`; `owner` keeps it alive.
  void start(const ModelInfo &model, QObject *owner, std::shared_ptr<Outcome> outcome, CancelFlag cancelled = {}) {
    // onProgress also checks that the reported total is the catalogue size.
    ModelDownloadCallbacks callbacks;
    callbacks.onProgress = [outcome, total = model.sizeBytes](qint64 have, qint64 reportedTotal) {
      EXPECT_EQ(reportedTotal, total);
      outcome->progress.push_back(have);
    };
    callbacks.cancelled = std::move(cancelled);
    callbacks.done = [outcome](std::optional<DownloadError> error) {
      outcome->finished = true;
      outcome->error = std::move(error);
    };
    // The store is a temporary that ends with this statement, yet the download still runs, tied to
    // owner.
    makeStore().download(model, owner, std::move(callbacks));
  }

  Outcome download(const ModelInfo &model) {
    QObject owner;
    // Shared so that the callbacks can write to it wherever they run.
    auto outcome = std::make_shared<Outcome>();
    start(model, &owner, outcome);
    // owner lives until this function returns, which is after done has run.
    EXPECT_TRUE(runEventsUntil([&] { return outcome->finished; }));
    return *outcome;
  }

  ModelInfo servedAt(const ServedModel &model, const std::string &path) const {
    // Same size and digest at another address, so the same checks apply to whatever that route
    // returns.
    ModelInfo info = model.info;
    info.url = QString::fromStdString(server.url(path));
    return info;
  }

  void expectInPlace(const ServedModel &model) const {
    EXPECT_EQ(readAll(modelPath(model)), model.content);
    EXPECT_FALSE(QFileInfo::exists(partPath(model)));
  }

  void expectNothingStored(const ServedModel &model) const {
    EXPECT_FALSE(QFileInfo::exists(modelPath(model)));
    EXPECT_FALSE(QFileInfo::exists(partPath(model)));
  }
};

TEST_F(ModelStoreTest, KnowsWhereModelsLieAndDeletesThemWithTheirPartFiles) {
  const ModelStore store = makeStore();
  // The model path is the data directory plus the catalogue file name.
  EXPECT_EQ(store.path(small.info), dataDir + "/small.bin");
  EXPECT_FALSE(store.has(small.info));
  QDir().mkpath(dataDir);
  writeFile(modelPath(small), small.content);
  writeFile(partPath(small), "y");
  // has checks the file as it is on disk at call time, although the store was made before the file
  // was written.
  EXPECT_TRUE(store.has(small.info));
  store.deleteModel(small.info);
  expectNothingStored(small);
  store.deleteModel(small.info);  // nothing left to delete is fine
}

TEST_F(ModelStoreTest, PrefersThePresentChosenModelThenCatalogueOrder) {
  // Naming a model is not enough; it must be on disk.
  EXPECT_EQ(makeStore("small.bin").preferred(), std::nullopt);
  QDir().mkpath(dataDir);
  writeFile(modelPath(vad), vad.content);
  EXPECT_EQ(makeStore().preferred(), std::nullopt) << "the voice-activity model is no recognition model";
  writeFile(modelPath(base), base.content);
  EXPECT_EQ(makeStore("small.bin").preferred(), base.info) << "the chosen model is absent";
  writeFile(modelPath(small), small.content);
  EXPECT_EQ(makeStore("base.bin").preferred(), base.info);
  // A chosen name unknown to the catalogue falls back to catalogue order, small first.
  EXPECT_EQ(makeStore("unknown.bin").preferred(), small.info);
  EXPECT_EQ(makeStore(std::nullopt).preferred(), small.info);
}

// An empty, cut-short, overlong or foreign file under a model's name is no model: it is not
// offered for recognition, and downloading the model replaces it.
TEST_F(ModelStoreTest, AFileOfAnotherSizeThanTheCatalogueIsNoModelAndIsDownloadedAgain) {
  const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut short", small.content.substr(0, small.content.size() / 2)},
      {"one byte too long", small.content + "x"},
      {"an error page", "<html>404</html>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QDir().mkpath(dataDir);
    writeFile(modelPath(small), c.bytes);
    const ModelStore store = makeStore("small.bin");
    // A size other than the catalogue's is rejected, so the store offers nothing even though small
    // is chosen.
    EXPECT_FALSE(store.has(small.info));
    EXPECT_EQ(store.preferred(), std::nullopt);
    // The download replaces the bad file, and has is true afterwards on the same store object.
    const Outcome outcome = download(small.info);
    ASSERT_FALSE(outcome.error) << outcome.error->message.toStdString();
    expectInPlace(small);
    EXPECT_TRUE(store.has(small.info));
    EXPECT_TRUE(store.intact(small.info));
    store.deleteModel(small.info);
  }
  QDir().mkpath(modelPath(small));  // a folder is no model either
  EXPECT_FALSE(makeStore().has(small.info));
}

TEST_F(ModelStoreTest, AFileOfTheRightSizeIsIntactOnlyWithTheCataloguesDigest) {
  QDir().mkpath(dataDir);
  writeFile(modelPath(small), patternBytes(small.content.size(), 99));
  const ModelStore store = makeStore();
  EXPECT_TRUE(store.has(small.info)) << "the size alone is checked when the store lists its models";
  // Only intact compares the digest.
  EXPECT_FALSE(store.intact(small.info));
  ModelInfo undigested = small.info;
  undigested.sha256.clear();
  // With no digest in the entry, the right size is enough.
  EXPECT_TRUE(store.intact(undigested));
  writeFile(modelPath(small), small.content);
  EXPECT_TRUE(store.intact(small.info));
  EXPECT_FALSE(store.intact(small.info, [] { return true; })) << "stopped before the end";
}

TEST_F(ModelStoreTest, RemovesOnlyRetiredModels) {
  QDir().mkpath(dataDir);
  const QStringList retired = retiredModelFiles();
  for (const QString &file : retired) {
    writeFile(dataDir + "/" + file, "old");
    writeFile(dataDir + "/" + file + ".part", "old");
  }
  writeFile(modelPath(small), "keep");
  // Each retired file and its part file go, and the unrelated model stays.
  makeStore().removeRetiredPhoWhisper();
  EXPECT_EQ(QDir(dataDir).entryList(QDir::Files), QStringList{"small.bin"});
  makeStore().removeRetiredPhoWhisper();  // nothing to remove is fine
  // A data directory that does not exist is no error.
  ModelStore(dataDir + "/missing", {}).removeRetiredPhoWhisper();
}

TEST_F(ModelStoreTest, FetchesChecksAndMovesTheModelInPlace) {
  const Outcome outcome = download(small.info);
  ASSERT_FALSE(outcome.error) << outcome.error->message.toStdString();
  expectInPlace(small);
  ASSERT_FALSE(outcome.progress.empty());
  // Progress never goes down and ends at the full size.
  EXPECT_TRUE(std::is_sorted(outcome.progress.begin(), outcome.progress.end()));
  EXPECT_EQ(outcome.progress.back(), small.info.sizeBytes);
  ASSERT_EQ(server.requests().size(), 1u);
  // With no part file, the request carries no Range.
  EXPECT_EQ(server.requests()[0].range, "");
}

TEST_F(ModelStoreTest, ResumesThePartFileWithARange) {
  putPartFile(small, small.content.substr(0, 100000));
  const Outcome outcome = download(small.info);
  ASSERT_FALSE(outcome.error) << outcome.error->message.toStdString();
  expectInPlace(small);
  ASSERT_EQ(server.requests().size(), 1u);
  // 100000 bytes are kept, so the request asks for everything from byte 100000 on.
  EXPECT_EQ(server.requests()[0].range, "bytes=100000-");
  // Progress counts the kept bytes too, so it reaches the full size.
  EXPECT_EQ(outcome.progress.back(), small.info.sizeBytes);
}

TEST_F(ModelStoreTest, RewritesThePartFileWhenTheServerIgnoresTheRange) {
  // This route sends the whole file whatever Range asks for.
  server.serveFile("/plain/small.bin", small.content, /*honourRange=*/false);
  putPartFile(small, patternBytes(100000, 42));  // whatever it holds is replaced
  const Outcome outcome = download(servedAt(small, "/plain/small.bin"));
  ASSERT_FALSE(outcome.error) << outcome.error->message.toStdString();
  expectInPlace(small);
  // The Range was still asked for, and the whole-file answer replaced the part.
  EXPECT_EQ(server.requests()[0].range, "bytes=100000-");
}

TEST_F(ModelStoreTest, RefusesAPartialAnswerThatDoesNotContinueThePartFile) {
  server.route("/shifted", [this](const HttpRequest &) {
    HttpReply reply;  // the whole file again, though marked as a part
    reply.status = 206;
    reply.body = small.content;
    const std::string size = std::to_string(small.content.size());
    // The range starts at 0, not at the 100000 bytes the part file holds, so appending would put
    // bytes in the wrong place.
    reply.headers = {"Content-Range: bytes 0-" + std::to_string(small.content.size() - 1) + "/" + size};
    return reply;
  });
  const std::string kept = small.content.substr(0, 100000);
  putPartFile(small, kept);
  const Outcome outcome = download(servedAt(small, "/shifted"));
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->kind, DownloadError::Kind::Failed);
  // The refused answer leaves the part file as it was.
  EXPECT_EQ(readAll(partPath(small)), kept);
  EXPECT_FALSE(QFileInfo::exists(modelPath(small)));
}

TEST_F(ModelStoreTest, ACompletePartFileBecomesTheModelWithoutNetwork) {
  putPartFile(small, small.content);
  const Outcome outcome = download(small.info);
  ASSERT_FALSE(outcome.error) << outcome.error->message.toStdString();
  expectInPlace(small);
  // A part file of full size is finished locally without any request.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ModelStoreTest, APartFileLargerThanTheModelStartsOver) {
  putPartFile(small, small.content + "trailing bytes");
  const Outcome outcome = download(small.info);
  ASSERT_FALSE(outcome.error) << outcome.error->message.toStdString();
  expectInPlace(small);
  ASSERT_EQ(server.requests().size(), 1u);
  // An oversized part file is dropped and fetched anew without a Range.
  EXPECT_EQ(server.requests()[0].range, "");
}

TEST_F(ModelStoreTest, FollowsRedirectsWithTheSameRange) {
  // "second" is relative and resolves against /a/first to /a/second. The next hop gives an
  // absolute path and the last a full URL. Statuses 301, 303 and 307 are all followed.
  server.route("/a/first", [](const HttpRequest &) { return redirectReply("second", 301); });
  server.route("/a/second", [this](const HttpRequest &) { return redirectReply("/b/third", 303); });
  server.route("/b/third", [this](const HttpRequest &) { return redirectReply(server.url(small.path), 307); });
  putPartFile(small, small.content.substr(0, 5000));
  const Outcome outcome = download(servedAt(small, "/a/first"));
  ASSERT_FALSE(outcome.error) << outcome.error->message.toStdString();
  expectInPlace(small);
  const std::vector<HttpRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[1].path, "/a/second");
  EXPECT_EQ(requests[2].path, "/b/third");
  // Every hop repeats the same Range, so the resume survives redirection.
  for (const HttpRequest &request : requests) EXPECT_EQ(request.range, "bytes=5000-");
}

TEST_F(ModelStoreTest, MakesAtMostFiveRequests) {
  // "/hop/N" redirects to "/hop/N-1"; "/hop/0" is the file.
  server.route("/hop/0", [this](const HttpRequest &request) { return fileReply(small.content, request); });
  for (int hop = 1; hop <= 5; ++hop)
    server.route("/hop/" + std::to_string(hop),
                 [hop](const HttpRequest &) { return redirectReply(std::to_string(hop - 1), 308); });

  // /hop/4 takes four redirects and a fifth request for the file, which is within the limit.
  const Outcome fourRedirects = download(servedAt(small, "/hop/4"));
  ASSERT_FALSE(fourRedirects.error) << fourRedirects.error->message.toStdString();
  expectInPlace(small);
  EXPECT_EQ(server.requests().size(), 5u);

  // Removed so that the second run must fetch again.
  makeStore().deleteModel(small.info);
  const Outcome fiveRedirects = download(servedAt(small, "/hop/5"));
  ASSERT_TRUE(fiveRedirects.error);
  EXPECT_EQ(fiveRedirects.error->message, "Quá nhiều chuyển hướng");
  // The second run stops after /hop/5 to /hop/1, five more requests, so only the first run reached
  // /hop/0.
  EXPECT_EQ(server.requests().size(), 10u);
  EXPECT_EQ(server.requestCount("/hop/0"), 1);
  expectNothingStored(small);
}

TEST_F(ModelStoreTest, ARedirectLoopEndsAfterFiveRequests) {
  server.route("/loop", [](const HttpRequest &) { return redirectReply("/loop"); });
  const Outcome outcome = download(servedAt(small, "/loop"));
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->message, "Quá nhiều chuyển hướng");
  // The limit counts requests, so a loop stops at five.
  EXPECT_EQ(server.requestCount("/loop"), 5);
}

TEST_F(ModelStoreTest, RefusesUnusableRedirects) {
  HttpReply twoLocations = redirectReply(small.path);
  // Two Location headers make the target ambiguous.
  twoLocations.headers.push_back("Location: " + base.path);
  HttpReply noLocation = redirectReply(small.path);
  noLocation.headers.clear();
  const struct {
    const char *name;
    HttpReply reply;
  } cases[] = {
      {"two locations", twoLocations},
      {"no location", noLocation},
      {"a local file", redirectReply("file:///etc/hostname")},
      {"another scheme", redirectReply("ftp://127.0.0.1/small.bin")},
  };
  for (const auto &c : cases) {
    server.route("/odd", [reply = c.reply](const HttpRequest &) { return reply; });
    const Outcome outcome = download(servedAt(small, "/odd"));
    ASSERT_TRUE(outcome.error) << c.name;
    EXPECT_EQ(outcome.error->kind, DownloadError::Kind::Failed) << c.name;
    EXPECT_FALSE(outcome.error->message.isEmpty()) << c.name;
    EXPECT_FALSE(QFileInfo::exists(modelPath(small))) << c.name;
  }
  // None of these redirects was followed, not even the first of the two locations, which named the
  // model's own path.
  EXPECT_EQ(server.requestCount(small.path), 0);
}

TEST_F(ModelStoreTest, FailsWithTheHttpStatus) {
  const Outcome outcome = download(servedAt(small, "/nowhere"));
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->message, "HTTP 404");
  // An error status stores nothing, not even an empty part file.
  expectNothingStored(small);
}

TEST_F(ModelStoreTest, KeepsWhatArrivedBeforeTheConnectionBrokeAndResumesFromIt) {
  server.route("/flaky", [this](const HttpRequest &request) {
    HttpReply reply = fileReply(small.content, request);
    // The connection closes after 120000 bytes instead of stalling.
    reply.cutAfter = 120000;
    return reply;
  });
  const Outcome broken = download(servedAt(small, "/flaky"));
  ASSERT_TRUE(broken.error);
  EXPECT_EQ(broken.error->kind, DownloadError::Kind::Failed);
  // A broken connection is not reported as having no network.
  EXPECT_NE(broken.error->message, noNetwork().message);
  EXPECT_EQ(readAll(partPath(small)), small.content.substr(0, 120000));
  EXPECT_FALSE(QFileInfo::exists(modelPath(small)));

  // The catalogue address is used now; the part file belongs to the file name, not to the URL.
  const Outcome resumed = download(small.info);
  ASSERT_FALSE(resumed.error) << resumed.error->message.toStdString();
  expectInPlace(small);
  EXPECT_EQ(server.requests().back().range, "bytes=120000-");
}

TEST_F(ModelStoreTest, NeverKeepsABodyThatIsNotTheModel) {
  HttpReply wrongBody;
  wrongBody.body = patternBytes(small.content.size(), 99);
  HttpReply tooLong;
  tooLong.body = small.content + patternBytes(100000, 7);
  HttpReply announcedTooLong;
  announcedTooLong.body = small.content + "x";
  announcedTooLong.contentLength = small.content.size() + 1;
  HttpReply endless;
  endless.body = patternBytes(64 * 1024, 8);
  endless.repeat = 0;
  HttpReply shortWithoutLength;  // ends early and cleanly: the part file is kept for a resume
  shortWithoutLength.body = small.content.substr(0, 1000);
  shortWithoutLength.repeat = 0;
  // Closes cleanly after 1000 bytes without a Content-Length.
  shortWithoutLength.cutAfter = 1000;
  const struct {
    const char *name;
    HttpReply reply;
    bool keepsPart;
  } cases[] = {
      {"wrong body", wrongBody, false},
      {"more bytes than the model", tooLong, false},
      {"announced length too long", announcedTooLong, false},
      {"endless body", endless, false},
      {"short body without length", shortWithoutLength, true},
  };
  for (const auto &c : cases) {
    server.route("/bad", [reply = c.reply](const HttpRequest &) { return reply; });
    const Outcome outcome = download(servedAt(small, "/bad"));
    ASSERT_TRUE(outcome.error) << c.name;
    if (!c.keepsPart) {
      // Every body that cannot be the model ends with the corrupt-download message.
      EXPECT_EQ(outcome.error->message, corruptDownload().message) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(modelPath(small))) << c.name;
    EXPECT_EQ(QFileInfo::exists(partPath(small)), c.keepsPart) << c.name;
    // Whatever is kept never exceeds the model size; a missing part file reads as size 0.
    EXPECT_LE(QFileInfo(partPath(small)).size(), small.info.sizeBytes) << c.name;
    // Cleared so that each case starts without a part file.
    QFile::remove(partPath(small));
  }
}

TEST_F(ModelStoreTest, AnUnreachableServerIsANetworkErrorAndKeepsThePartFile) {
  putPartFile(small, small.content.substr(0, 777));
  ModelInfo unreachable = small.info;
  unreachable.url = QString("http://127.0.0.1:%1/models/small.bin").arg(closedLocalPort());
  const Outcome outcome = download(unreachable);
  ASSERT_TRUE(outcome.error);
  // A refused connection is a network error, and the part file is left untouched.
  EXPECT_EQ(outcome.error->kind, DownloadError::Kind::Network);
  EXPECT_EQ(outcome.error->message, "Không có kết nối mạng. Phần đã tải được giữ lại.");
  EXPECT_EQ(readAll(partPath(small)), small.content.substr(0, 777));
  EXPECT_FALSE(QFileInfo::exists(modelPath(small)));
}

// The server sends half of the model and then nothing, keeping the connection open.
class StalledDownloadTest : public ModelStoreTest {
 protected:
  void SetUp() override {
    ModelStoreTest::SetUp();
    server.route("/stall", [this](const HttpRequest &request) {
      HttpReply reply = fileReply(small.content, request);
      reply.cutAfter = kHalf;
      reply.stallAtCut = true;
      return reply;
    });
    stalled = servedAt(small, "/stall");
  }

  // About half of the 300 KiB fixture model.
  static constexpr qint64 kHalf = 150000;
  ModelInfo stalled;
};

TEST_F(StalledDownloadTest, CancellingStopsTheDownloadAndKeepsItsPart) {
  QObject owner;
  auto outcome = std::make_shared<Outcome>();
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  start(stalled, &owner, outcome, cancelled);
  // The main thread stays free while the worker waits for bytes: its progress reports arrive.
  ASSERT_TRUE(runEventsUntil([&] { return !outcome->progress.empty() && outcome->progress.back() == kHalf; }));
  bool timerFired = false;
  // A zero-delay timer firing shows that the event loop still runs while the worker waits.
  QTimer::singleShot(0, [&] { timerFired = true; });
  ASSERT_TRUE(runEventsUntil([&] { return timerFired; }));
  // A stall alone never ends the download.
  EXPECT_FALSE(outcome->finished);

  *cancelled = true;
  // Setting the flag ends the stalled download with a Cancelled outcome.
  ASSERT_TRUE(runEventsUntil([&] { return outcome->finished; }));
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->kind, DownloadError::Kind::Cancelled);
  EXPECT_EQ(outcome->error->message, "Đã hủy");
  // The received half stays for a resume.
  EXPECT_EQ(readAll(partPath(small)), small.content.substr(0, kHalf));
  EXPECT_FALSE(QFileInfo::exists(modelPath(small)));
}

TEST_F(StalledDownloadTest, DestroyingTheOwnerStopsTheDownloadSilently) {
  auto outcome = std::make_shared<Outcome>();
  {
    QObject owner;
    start(stalled, &owner, outcome);
    ASSERT_TRUE(runEventsUntil([&] { return !outcome->progress.empty() && outcome->progress.back() == kHalf; }));
  }
  bool settled = false;
  // Waits 100 ms after owner is gone, and done must not run in that time.
  QTimer::singleShot(100, [&] { settled = true; });
  ASSERT_TRUE(runEventsUntil([&] { return settled; }));
  EXPECT_FALSE(outcome->finished);
  // Ending through the owner keeps the part file too.
  EXPECT_EQ(readAll(partPath(small)), small.content.substr(0, kHalf));
}

}  // namespace
