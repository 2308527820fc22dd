#pragma once

#include <QString>

#include <stdexcept>

namespace vexila {

// The desktop's counterpart of a photo library: exported videos are copied into an album
// folder inside the user's Videos folder (`<XDG Videos>/Vexila/`).

// Why a video could not be saved; the export page words each kind for the user.
enum class SaveFailure { accessDenied, noSpace, unsupportedFormat, unexpected };

class SaveError : public std::runtime_error {
 public:
  SaveError(SaveFailure kind, const std::string &what) : std::runtime_error(what), _kind(kind) {}
  SaveFailure kind() const { return _kind; }

 private:
  SaveFailure _kind;
};

// `<XDG Videos>/<album>`.
QString videoAlbumFolder(const QString &album = "Vexila");

// Whether videos may be put into `folder`: the folder, or the nearest of its parents that
// exists while it does not, is a folder this user can write to.
bool canWriteVideoAlbum(const QString &folder = videoAlbumFolder());

// Copies the video `file` into `folder` (made with its parents) under its own name, or with
// " (2)", " (3)"… before the extension when that name is taken, and returns the new path.
// The copy is written under a hidden temporary name and renamed when complete, so a failure
// leaves nothing behind. Throws SaveError.
QString saveToVideoAlbum(const QString &file, const QString &folder = videoAlbumFolder());

}  // namespace vexila
