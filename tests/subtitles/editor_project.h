#pragma once

#include "core/project.h"

#include <QTemporaryDir>

// A project saved in a folder of its own under a temporary "projects" folder, as the store
// keeps them, with four cues and their words on a 10-second 1080×1920 video.
struct EditorProject {
  EditorProject();

  // The project as the store reads it back from disk.
  vexila::ProjectPtr readBack() const;
  // The bytes of "project.json".
  QByteArray fileBytes() const;

  QTemporaryDir data;
  vexila::ProjectPtr project;
};

vexila::Segment cueOf(qint64 start, qint64 end, const QString &text);
