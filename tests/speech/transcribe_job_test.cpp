/*
 * Tests TranscribeJob against an engine library loaded from FAKE_ENGINE_PATH. Each test reads the
 * engine's call log and the job's QFuture result or failure. The tests show that jobs reach the
 * engine one at a time in creation order, also after a failure or when a job object is dropped.
 * Cancelling a waiting job keeps it from the engine, while cancelling a running job fails its
 * result at once and makes the next job wait for the engine. Loader errors become result failures.
 */
#include "speech/transcribe_job.h"

#include "event_loop.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace vexila;

namespace {

// The binding under test opens and closes the stand-in engine for every call;
// holding it open here keeps its log alive between calls.
class FakeEngine {
 public:
  // Holds its own handle and points the code under test at the same path, then empties the log so
  // each test starts from nothing.
  FakeEngine() : _handle(dlopen(FAKE_ENGINE_PATH, RTLD_NOW | RTLD_LOCAL)) {
    setSpeechEngineLibrary(FAKE_ENGINE_PATH);
    clear = reinterpret_cast<void (*)()>(dlsym(_handle, "fake_engine_clear_log"));
    readLog = reinterpret_cast<const char *(*)()>(dlsym(_handle, "fake_engine_log"));
    clear();
  }
  std::string log() const { return readLog(); }

 private:
  void *_handle;
  void (*clear)();
  const char *(*readLog)();
};

// ASSERT_TRUE here returns only from this helper. A timed-out wait still records a fatal failure,
// but the calling test continues.
template <typename T>
void waitFor(const QFuture<T> &future) {
  ASSERT_TRUE(runEventsUntil([&] { return future.isFinished(); }));
}

// Cancellation gets a "cancelled: " prefix, so tests can tell it apart from an engine failure with
// a similar message.
std::string failureOf(const QFuture<TranscribeResult> &future) {
  try {
    future.result();
  } catch (const TranscribeCancelled &e) {
    return std::string("cancelled: ") + e.what();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "no failure";
}

class TranscribeJobTest : public testing::Test {
 protected:
  void SetUp() override { ensureCoreApplication(); }
  FakeEngine engine;
};

TEST_F(TranscribeJobTest, PassesArgumentsAndDecodesTheAnswer) {
  // The expected text shows how the arguments map: max comes from the first argument, and threads
  // from the fourth. The three samples give count=3, first=0.25 and last=-0.5.
  TranscribeJob job(42, "echo:one", {0.25f, 0.0f, -0.5f}, 3, "/models/vad.bin", "en", true);
  waitFor(job.result());
  const TranscribeResult result = job.result().result();
  ASSERT_EQ(result.segments.size(), 1);
  EXPECT_EQ(result.segments[0].text,
            "lang=en threads=3 max=42 vad=/models/vad.bin translate=1 count=3 first=0.25 last=-0.5");
  EXPECT_EQ(result.words.size(), 1);
  EXPECT_EQ(result.words[0].text, " a");
  EXPECT_EQ(result.loadMs, 7);
  EXPECT_EQ(result.runMs, 9);
  EXPECT_EQ(result.lang, "en");
  // A finished job reports 100.
  EXPECT_EQ(job.progress(), 100);
  EXPECT_EQ(engine.log(), "start one\nend one\nfree\n");
}

TEST_F(TranscribeJobTest, DefaultsAreVietnameseTranscriptionWithoutVad) {
  // With only the required arguments, the engine sees lang=vi, an empty vad path and translate=0.
  TranscribeJob job(0, "echo:two", {}, 1);
  waitFor(job.result());
  EXPECT_EQ(job.result().result().segments[0].text, "lang=vi threads=1 max=0 vad= translate=0 count=0");
}

TEST_F(TranscribeJobTest, JobsRunOneAfterAnotherAlsoAfterAFailure) {
  TranscribeJob first(42, "fail:one", {0.1f}, 1);
  TranscribeJob second(42, "echo:two", {0.1f}, 1);
  TranscribeJob third(42, "null:three", {0.1f}, 1);
  // Waiting only for the third job is enough, because the first must already have finished. The
  // "null" run's log has no "free" line.
  waitFor(third.result());
  EXPECT_TRUE(first.result().isFinished());
  EXPECT_EQ(failureOf(first.result()), "boom one");
  EXPECT_EQ(failureOf(third.result()), "the speech engine returned no answer");
  EXPECT_EQ(engine.log(), "start one\nend one\nfree\nstart two\nend two\nfree\nstart three\nend three\n");
}

TEST_F(TranscribeJobTest, CancelWhileWaitingNeverCallsTheEngine) {
  TranscribeJob running(42, "hold:one", {0.1f}, 1);
  TranscribeJob waiting(42, "echo:two", {0.1f}, 1);
  // A progress of 40 marks the held job as inside the engine; only then is the second job sure to
  // be waiting.
  ASSERT_TRUE(runEventsUntil([&] { return running.progress() == 40; }));
  waiting.cancel();
  EXPECT_TRUE(waiting.result().isFinished());
  EXPECT_EQ(failureOf(waiting.result()), "cancelled: cancelled");
  running.cancel();
  TranscribeJob after(42, "echo:three", {0.1f}, 1);
  waitFor(after.result());
  // "two" never appears in the log, and the third job starts only after the held run ended and was
  // freed.
  EXPECT_EQ(engine.log(), "start one\nend one\nfree\nstart three\nend three\nfree\n");
}

TEST_F(TranscribeJobTest, CancelWhileRunningFailsAtOnceAndTheNextJobWaitsForTheEngine) {
  TranscribeJob running(42, "hold:one", {0.1f}, 1);
  ASSERT_TRUE(runEventsUntil([&] { return running.progress() == 40; }));
  EXPECT_FALSE(running.result().isFinished());
  running.cancel();
  EXPECT_TRUE(running.result().isFinished());
  EXPECT_EQ(failureOf(running.result()), "cancelled: cancelled");
  // The result fails before the engine returns, so the log still shows only the start.
  EXPECT_EQ(engine.log(), "start one\n");  // the engine has not returned yet

  TranscribeJob next(42, "echo:two", {0.1f}, 1);
  waitFor(next.result());
  EXPECT_EQ(engine.log(), "start one\nend one\nfree\nstart two\nend two\nfree\n");
  // The cancelled run's late answer was dropped; the cells stayed valid for it.
  EXPECT_EQ(running.progress(), 45);
  EXPECT_EQ(failureOf(running.result()), "cancelled: cancelled");
}

TEST_F(TranscribeJobTest, CancelAfterTheEndChangesNothing) {
  TranscribeJob job(42, "echo:one", {0.1f}, 1);
  waitFor(job.result());
  // Cancelling twice after success leaves the finished result untouched.
  job.cancel();
  job.cancel();
  EXPECT_EQ(job.result().result().segments.size(), 1);
}

TEST_F(TranscribeJobTest, DroppedJobStillRunsAndKeepsTheOrder) {
  { TranscribeJob dropped(42, "echo:one", {0.1f}, 1); }
  TranscribeJob kept(42, "echo:two", {0.1f}, 1);
  waitFor(kept.result());
  EXPECT_EQ(engine.log(), "start one\nend one\nfree\nstart two\nend two\nfree\n");
}

TEST_F(TranscribeJobTest, LoaderErrorsFailTheResult) {
  // Each job takes the library path set when it is created, so the two jobs see different
  // libraries.
  setSpeechEngineLibrary("/nonexistent/libMorvelinWhisper.so");
  TranscribeJob missingLibrary(42, "echo:one", {0.1f}, 1);
  // This library opens but lacks mv_transcribe, which gives the missing-function error rather than
  // the open error.
  setSpeechEngineLibrary("libm.so.6");
  TranscribeJob missingFunction(42, "echo:two", {0.1f}, 1);
  waitFor(missingFunction.result());
  EXPECT_NE(failureOf(missingLibrary.result()).find("cannot open /nonexistent/libMorvelinWhisper.so"),
            std::string::npos);
  EXPECT_NE(failureOf(missingFunction.result()).find("missing function mv_transcribe"), std::string::npos);
  // Neither job reached the engine, so its log stays empty.
  EXPECT_EQ(engine.log(), "");
}

}  // namespace
