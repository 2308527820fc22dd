/*
 * Dispatches each call of the media channel by name through the methods table to a member that
 * reads its arguments and replies. Quick queries reply at once on the calling thread; inspect and
 * the long jobs run on the _userInitiated pool and thumbnails on the single low-priority _utility
 * pool. extractAudio and burnIn share one job slot, _job: startJob fills it and finishJob, queued
 * back to this object's thread, clears it before replying. _awake holds the screen-saver cookie
 * between keepScreenOn calls. The destructor cancels the job, releases the cookie and waits for
 * both pools.
 */
#include "media/video_engine.h"

#include "core/json_read.h"
#include "media/audio_extractor.h"
#include "media/burn_in.h"
#include "media/media_error.h"
#include "media/media_inspector.h"
#include "media/screen_inhibitor.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace vexila::media {
namespace {

// Any JsonTypeError raised for a missing or mistyped key reaches handle, which answers
// invalid_arguments.
std::string stringArgument(const ChannelValue &arguments, const char *key) {
  return requireString(arguments, key).toStdString();
}

}  // namespace

// Compared in this order; the first matching name wins.
const std::pair<const char *, VideoEngine::Method> VideoEngine::methods[] = {
    {"probe", &VideoEngine::probe},
    {"inspect", &VideoEngine::inspect},
    {"extractAudio", &VideoEngine::extractAudio},
    {"burnIn", &VideoEngine::burnIn},
    {"progress", &VideoEngine::progress},
    {"cancel", &VideoEngine::cancel},
    {"freeBytes", &VideoEngine::freeBytes},
    {"thumbnail", &VideoEngine::thumbnail},
    {"keepScreenOn", &VideoEngine::keepScreenOn},
    {"device", &VideoEngine::device},
};

VideoEngine::VideoEngine() {
  // At least two threads, so an inspect can run beside a long job.
  _userInitiated.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
  // Thumbnails are made one at a time at low priority.
  _utility.setMaxThreadCount(1);
  _utility.setThreadPriority(QThread::LowPriority);
}

VideoEngine::~VideoEngine() {
  // Cancelling first keeps the waits below from lasting a whole job.
  if (_job) _job->cancel();
  if (_awake && _awake->cookie) ScreenInhibitor::release(*_awake->cookie);
  _userInitiated.waitForDone();
  _utility.waitForDone();
}

void VideoEngine::handle(const MethodCall &call, ReplySink reply) {
  static const Arguments noArguments = Arguments::object();
  // Arguments that are not an object are treated as an empty object, so every key lookup finds
  // nothing.
  const Arguments &arguments = call.arguments.is_object() ? call.arguments : noArguments;
  for (const auto &[name, method] : methods) {
    if (call.method != name) continue;
    try {
      (this->*method)(arguments, reply);
    } catch (const JsonTypeError &error) {
      reply(MethodReply::error("invalid_arguments", error.what()));
    }
    return;
  }
  reply(MethodReply::notImplemented());
}

void VideoEngine::probe(const Arguments &arguments, const ReplySink &reply) {
  // The path is read outside the try, so a bad path argument yields invalid_arguments rather than
  // probe_failed.
  const std::string path = stringArgument(arguments, "path");
  try {
    reply(MethodReply::value(media::probe(path)));
  } catch (const std::exception &failure) {
    reply(MethodReply::error("probe_failed", failure.what()));
  }
}

void VideoEngine::inspect(const Arguments &arguments, const ReplySink &reply) {
  // Arguments are read before the task is queued, so their errors still reach handle; the task
  // gets copies.
  _userInitiated.start([path = stringArgument(arguments, "path"), reply] {
    try {
      reply(MethodReply::value(media::inspect(path)));
    } catch (const std::exception &failure) {
      reply(MethodReply::error("probe_failed", failure.what()));
    }
  });
}

void VideoEngine::extractAudio(const Arguments &arguments, const ReplySink &reply) {
  // The factory runs only after the busy check, so a request made while busy is answered "busy"
  // even with bad arguments.
  startJob(reply, [&] {
    return std::make_shared<AudioExtractor>(stringArgument(arguments, "input"), stringArgument(arguments, "output"));
  });
}

void VideoEngine::burnIn(const Arguments &arguments, const ReplySink &reply) {
  startJob(reply, [&] { return std::make_shared<BurnIn>(parseBurnInRequest(arguments)); });
}

void VideoEngine::progress(const Arguments &, const ReplySink &reply) {
  // -1 tells that no job is running.
  reply(MethodReply::value(_job ? _job->progress() : -1));
}

void VideoEngine::cancel(const Arguments &, const ReplySink &reply) {
  // Replies at once; the job's own reply follows through finishJob.
  if (_job) _job->cancel();
  reply(MethodReply::value(nullptr));
}

void VideoEngine::freeBytes(const Arguments &arguments, const ReplySink &reply) {
  std::error_code error;
  // The error_code overload does not throw: an unreadable path reports 0 free bytes.
  const auto space = std::filesystem::space(stringArgument(arguments, "path"), error);
  reply(MethodReply::value(error ? int64_t(0) : int64_t(space.available)));
}

void VideoEngine::thumbnail(const Arguments &arguments, const ReplySink &reply) {
  _utility.start([input = stringArgument(arguments, "input"), output = stringArgument(arguments, "output"), reply] {
    reply(MethodReply::value(media::thumbnail(input, output)));
  });
}

void VideoEngine::keepScreenOn(const Arguments &arguments, const ReplySink &reply) {
  const auto on = arguments.find("on");
  // Only a true boolean turns it on; false, a missing key or any other type turns it off. A second
  // "on" keeps the first cookie.
  if (on != arguments.end() && on->is_boolean() && on->get<bool>()) {
    if (!_awake) _awake = KeepAwake{ScreenInhibitor::inhibit("Vexila processing")};
  } else if (_awake) {
    if (_awake->cookie) ScreenInhibitor::release(*_awake->cookie);
    _awake.reset();
  }
  reply(MethodReply::value(nullptr));
}

void VideoEngine::device(const Arguments &, const ReplySink &reply) {
  const NetworkFacts network = _network.current();
  reply(MethodReply::value(
      {{"totalRam", physicalMemoryBytes()}, {"online", network.online}, {"metered", network.metered}}));
}

void VideoEngine::startJob(const ReplySink &reply, const JobFactory &create) {
  if (_job) {
    reply(MethodReply::error("busy", "Job already running"));
    return;
  }
  std::shared_ptr<MediaJob> job = create();
  // Filled before start, so progress and cancel see the job even if it ends at once.
  _job = job;
  const MediaJob *running = job.get();
  job->start(_userInitiated, [this, running, reply](MethodReply outcome) {
    // Completion may come from a worker thread, so finishJob is queued to this object's thread.
    QMetaObject::invokeMethod(
        this, [this, running, reply, outcome = std::move(outcome)] { finishJob(running, reply, outcome); },
        Qt::QueuedConnection);
  });
}

void VideoEngine::finishJob(const MediaJob *job, const ReplySink &reply, const MethodReply &outcome) {
  // Compares identity so that only the job in the slot clears it.
  if (_job.get() == job) _job.reset();
  reply(outcome);
}

}  // namespace vexila::media
