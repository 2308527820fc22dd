// Stands in for the speech engine in the binding's tests. The model path picks
// what a call does, "<mode>:<name>":
//   echo:NAME   answers one segment whose text lists the arguments it received
//   hold:NAME   writes progress 40, waits for the cancel flag, then fails
//   fail:NAME   fails with the error text "boom NAME"
//   null:NAME   returns a null pointer
// Every call appends "start NAME" and "end NAME" to a log, every mv_free "free".
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::mutex logMutex;
std::string eventLog;

void record(const std::string &event) {
  std::lock_guard lock(logMutex);
  eventLog += event + "\n";
}

char *copyOf(const std::string &text) {
  char *copy = static_cast<char *>(std::malloc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

bool waitForCancel(int32_t *cancel) {
  for (int i = 0; i < 2000; ++i) {
    if (std::atomic_ref<int32_t>(*cancel).load() != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char *mv_transcribe(const char *model, const float *samples, int32_t count,
                                                                 const char *language, int32_t threads,
                                                                 int32_t maxChars, const char *vad, int32_t *progress,
                                                                 int32_t *cancel, int32_t translate) {
  const std::string spec(model);
  const std::string mode = spec.substr(0, spec.find(':'));
  const std::string name = spec.substr(spec.find(':') + 1);
  record("start " + name);
  std::string answer;
  if (mode == "echo") {
    std::ostringstream text;
    text << " lang=" << language << " threads=" << threads << " max=" << maxChars << " vad=" << vad
         << " translate=" << translate << " count=" << count;
    if (count > 0) text << " first=" << samples[0] << " last=" << samples[count - 1];
    answer = R"({"segments":[{"startMs":0,"endMs":1000,"text":")" + text.str() +
             R"( "}],"words":[{"s":0,"e":500,"t":" a"}],"loadMs":7,"runMs":9,"lang":")" + language + "\"}";
    std::atomic_ref<int32_t>(*progress).store(100);
  } else if (mode == "hold") {
    std::atomic_ref<int32_t>(*progress).store(40);
    const bool cancelled = waitForCancel(cancel);
    // Keep running a little after the flag, as a real engine finishing its step would.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::atomic_ref<int32_t>(*progress).store(45);
    answer = cancelled ? R"({"error":"stopped"})" : R"({"error":"never cancelled"})";
  } else if (mode == "fail") {
    answer = R"({"error":"boom )" + name + "\"}";
  }
  record("end " + name);
  return mode == "null" ? nullptr : copyOf(answer);
}

__attribute__((visibility("default"))) void mv_free(const char *text) {
  record("free");
  std::free(const_cast<char *>(text));
}

// Read by the tests, which keep the library loaded so the log survives between calls.
__attribute__((visibility("default"))) const char *fake_engine_log() {
  static std::string snapshot;
  std::lock_guard lock(logMutex);
  snapshot = eventLog;
  return snapshot.c_str();
}

__attribute__((visibility("default"))) void fake_engine_clear_log() {
  std::lock_guard lock(logMutex);
  eventLog.clear();
}
}
