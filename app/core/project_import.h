#pragma once

// A new project from a video, without any screen: the check of the chosen file, then the
// project and its thumbnail. The home screen and the command line both go through here, so
// that a video is accepted, refused and described to the user in the same words.

#include "core/input_check.h"
#include "core/project.h"

#include <QFuture>
#include <QList>
#include <QString>

namespace vexila {

// The sentence for a video the media engine cannot open, wherever an import meets one.
QString unreadableVideoText();

// Inspects the video at `path` and checks it against the free space of `dataDir`: the issues
// of checkInput, blocking ones first. Fails with UserError(unreadableVideoText()) when the
// media engine cannot read the video.
QFuture<QList<InputIssue>> checkImport(const QString &path, const QString &dataDir);

// Copies the video at `path` into a new project of `dataDir` with the spoken `language`, then
// makes its thumbnail; a thumbnail that cannot be made leaves the placeholder, nothing else.
QFuture<ProjectPtr> importProject(const QString &path, const QString &language, const QString &dataDir);

}  // namespace vexila
