#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace vexila {

// YouTube's picture server; every address asked of it is made from a checked video id.
inline constexpr char kYoutubeThumbnailServer[] = "https://i.ytimg.com";

// The largest picture accepted; a video's "hqdefault.jpg" is a few tens of kilobytes.
inline constexpr qint64 kYoutubeThumbnailMaxBytes = 2 * 1024 * 1024;

// The address of the picture of `videoId` on `server`: server + "/vi/" + id + "/hqdefault.jpg".
// Empty when `videoId` is not a video id.
QString youtubeThumbnailUrl(const QString &videoId, const QString &server = kYoutubeThumbnailServer);

// Fetches the picture of `videoId` and stores it at `target` (a project's "thumb.jpg"). Only a
// 200 answer of at most kYoutubeThumbnailMaxBytes that decodes as a JPEG picture is stored, and
// atomically, so a reader never sees a half-written or foreign file; redirects are not followed.
// Runs on a thread of its own; `done(stored)` runs on the main thread unless `owner` was
// destroyed first, which also stops the transfer and waits for it.
void fetchYoutubeThumbnail(const QString &videoId, const QString &target, QObject *owner,
                           std::function<void(bool stored)> done, const QString &server = kYoutubeThumbnailServer);

}  // namespace vexila
