#pragma once

#include "core/method_channel.h"
#include "media/device_facts.h"
#include "media/media_job.h"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace vexila::media {

// The native media engine behind the channel "morvelin/video": the dispatcher, the one
// job slot shared by the long jobs (extractAudio, burnIn), progress, cancel, free space,
// keep-awake and device facts. Lives on the main thread, where every call arrives and
// every reply is delivered; file-reading queries and jobs run on worker threads.
class VideoEngine : public QObject {
  Q_OBJECT

 public:
  VideoEngine();
  ~VideoEngine() override;

  // Answers one channel call; `reply` is called once.
  void handle(const MethodCall &call, ReplySink reply);

  // Whether a keep-awake activity is open (keepScreenOn true until false).
  bool keepsScreenOn() const { return _awake.has_value(); }

 private:
  // Reads a job's arguments and creates it; throws JsonTypeError for bad arguments.
  using JobFactory = std::function<std::shared_ptr<MediaJob>()>;
  using Arguments = ChannelValue;
  using Method = void (VideoEngine::*)(const Arguments &, const ReplySink &);
  static const std::pair<const char *, Method> methods[];

  void probe(const Arguments &arguments, const ReplySink &reply);
  void inspect(const Arguments &arguments, const ReplySink &reply);
  void extractAudio(const Arguments &arguments, const ReplySink &reply);
  void burnIn(const Arguments &arguments, const ReplySink &reply);
  void progress(const Arguments &arguments, const ReplySink &reply);
  void cancel(const Arguments &arguments, const ReplySink &reply);
  void freeBytes(const Arguments &arguments, const ReplySink &reply);
  void thumbnail(const Arguments &arguments, const ReplySink &reply);
  void keepScreenOn(const Arguments &arguments, const ReplySink &reply);
  void device(const Arguments &arguments, const ReplySink &reply);

  // Refuses with "busy" while a job runs; otherwise creates the job, puts it in the slot
  // before it starts, and on completion clears the slot on the main thread, then replies.
  void startJob(const ReplySink &reply, const JobFactory &create);
  void finishJob(const MediaJob *job, const ReplySink &reply, const MethodReply &outcome);

  std::shared_ptr<MediaJob> _job;
  // An open keep-awake activity; it counts as open even when no screen-saver service answered.
  struct KeepAwake {
    std::optional<uint32_t> cookie;
  };
  std::optional<KeepAwake> _awake;
  NetworkMonitor _network;
  QThreadPool _userInitiated;
  QThreadPool _utility;
};

}  // namespace vexila::media
