#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>

namespace vexila {

// Writes `bytes` to `path` so that a reader never sees a half-written file: the bytes go to
// `path` + ".tmp" (replacing any such file), are flushed to disk, and that file is renamed
// over `path` in one step. On failure the temporary file is removed, `path` is left as it
// was, and std::system_error is thrown.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

// Moves the file at `from` to `to` in one step: renamed, or on another file system copied to a
// temporary file next to `to` that is renamed over it, then `from` is removed. On failure `to`
// is left as it was and std::system_error is thrown.
void moveFileAtomically(const QString &from, const QString &to);

// writeFileAtomically off the calling thread. Writes to one path are ordered by call, one at a
// time: a call made while a write runs waits for it, and when several wait, only the latest is
// written and answers them all. So the file ends holding the bytes of the latest call, and a
// call's future finishes once the file holds its bytes or newer ones, with the failure of the
// write that was to hold them.
QFuture<void> writeFileInOrder(const QString &path, const QByteArray &bytes);

// The same with the bytes made by `produce` on the worker, and only when they are still the
// latest asked for, so that the calling thread never pays for encoding them. `produce` must
// own copies of what it reads.
QFuture<void> writeFileInOrder(const QString &path, std::function<QByteArray()> produce);

}  // namespace vexila
