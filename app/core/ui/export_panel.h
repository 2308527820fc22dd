#pragma once

#include "core/export_options.h"

#include <functional>
#include <optional>

class QWidget;

namespace vexila {

class Project;

// What the person chose in the export panel.
struct ExportChoice {
  enum class Kind { last, srt, video };
  Kind kind = Kind::video;
  ExportOption option;  // the size, for a video
};

// True when the project's last export is still on disk.
bool hasExport(const Project &project);

// The panel "Xuất" over the window of `context`: "Video đã xuất" first while the last export
// exists (then the heading "Xuất lại"), one row per output size with its estimated file
// size, and the subtitle file. `chosen` gets the choice, or none when the panel is closed
// without one; it runs only while `context` exists.
void pickExport(QWidget *context, const Project &project, std::function<void(std::optional<ExportChoice>)> chosen);

}  // namespace vexila
