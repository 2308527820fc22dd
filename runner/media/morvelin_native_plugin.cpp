#include "media/morvelin_native_plugin.h"

#include "core/video_engine_client.h"
#include "media/video_engine.h"

#include <QCoreApplication>

extern "C" {
#include <libavutil/log.h>
}

namespace vexila::media {
namespace {

MethodChannel videoChannel() { return MethodChannel(VideoEngineClient::channelName, MethodChannel::Side::Platform); }

}  // namespace

MorvelinNativePlugin::MorvelinNativePlugin() : _video(std::make_unique<VideoEngine>()) {
  // The libraries' progress chatter (encoder statistics, muxer passes) would fill the
  // terminal of the command line and the application's log; their failures come back as
  // error codes and keep their own lines.
  av_log_set_level(AV_LOG_ERROR);
  VideoEngine *video = _video.get();
  videoChannel().setMethodCallHandler(
      [video](const MethodCall &call, ReplySink reply) { video->handle(call, std::move(reply)); });
}

MorvelinNativePlugin::~MorvelinNativePlugin() { videoChannel().setMethodCallHandler(nullptr); }

void registerMorvelinNativePlugin() {
  // Lives until the application quits; its engine stops with the event loop.
  auto *plugin = new MorvelinNativePlugin;
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [plugin] { delete plugin; });
}

}  // namespace vexila::media
