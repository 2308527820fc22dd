#pragma once

#include <memory>

namespace vexila::media {

class Importer;
class VideoEngine;

// The program's own plug-in: creates the media engine and the importer and binds them to
// the channels "morvelin/video" and "morvelin/import" for as long as it lives.
class MorvelinNativePlugin {
 public:
  MorvelinNativePlugin();
  ~MorvelinNativePlugin();
  MorvelinNativePlugin(const MorvelinNativePlugin &) = delete;
  MorvelinNativePlugin &operator=(const MorvelinNativePlugin &) = delete;

  VideoEngine &video() { return *_video; }
  Importer &importer() { return *_importer; }

 private:
  std::unique_ptr<VideoEngine> _video;
  std::unique_ptr<Importer> _importer;
};

// Creates the plug-in for the life of the application; call once, after the QApplication exists.
void registerMorvelinNativePlugin();

}  // namespace vexila::media
