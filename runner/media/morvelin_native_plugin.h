#pragma once

#include <memory>

namespace vexila::media {

class VideoEngine;

// The program's own plug-in: creates the media engine and binds it to the channel
// "morvelin/video" for as long as it lives. The desktop program adds the file picker of the
// channel "morvelin/import" (media/ui/importer.h); the command line has none.
class MorvelinNativePlugin {
 public:
  MorvelinNativePlugin();
  ~MorvelinNativePlugin();
  MorvelinNativePlugin(const MorvelinNativePlugin &) = delete;
  MorvelinNativePlugin &operator=(const MorvelinNativePlugin &) = delete;

  VideoEngine &video() { return *_video; }

 private:
  std::unique_ptr<VideoEngine> _video;
};

// Creates the plug-in for the life of the application; call once, after the QApplication exists.
void registerMorvelinNativePlugin();

}  // namespace vexila::media
