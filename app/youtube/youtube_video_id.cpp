/*
 * Finds the first YouTube video link in free text and extracts its id. `youtubeVideoId` scans the
 * text for http(s) links and skips those that are invalid or carry user info or a port.
 * `candidateId` picks the id by host and path shape, and `isYoutubeVideoId` accepts only 11
 * characters from the allowed set. The first link that passes wins.
 */
#include "youtube/youtube_video_id.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace vexila {

namespace {

const QString kShortHost = QStringLiteral("youtu.be");
const QStringList kMainHosts = {"youtube.com", "www.youtube.com", "m.youtube.com", "music.youtube.com"};
const QStringList kIdPrefixes = {"shorts", "live", "embed"};

// The path's segments, each decoded on its own so that an encoded "/" stays inside its
// segment. A trailing slash gives a last, empty segment.
QStringList pathSegments(const QUrl &url) {
  // The path is split while still encoded, so "/shorts/abc%2Fdef" gives the segments "shorts" and
  // "abc/def", and the "/" inside the second then fails the id check.
  QStringList segments = url.path(QUrl::FullyEncoded).split('/');
  if (!segments.isEmpty() && segments.first().isEmpty()) segments.removeFirst();
  for (QString &segment : segments) segment = QUrl::fromPercentEncoding(segment.toUtf8());
  return segments;
}

std::optional<QString> candidateId(const QUrl &url) {
  const QString host = url.host().toLower();
  const QStringList segments = pathSegments(url);
  if (host == kShortHost) {
    // youtu.be needs exactly one segment, so "/ID/", which has a trailing empty segment, is
    // rejected.
    if (segments.size() == 1) return segments.first();
    return std::nullopt;
  }
  if (!kMainHosts.contains(host)) return std::nullopt;
  // Only the exact path "/watch" is accepted; "/watch/" is not.
  if (url.path(QUrl::FullyEncoded) == "/watch") {
    const QUrlQuery query(url);
    if (!query.hasQueryItem("v")) return std::nullopt;
    return query.queryItemValue("v", QUrl::FullyDecoded);
  }
  // Matches shapes such as "/embed/ID"; an extra trailing slash makes three segments and fails.
  if (segments.size() == 2 && kIdPrefixes.contains(segments.first())) return segments.last();
  return std::nullopt;
}

}  // namespace

std::optional<QString> youtubeVideoId(const QString &text) {
  // A link ends at whitespace, an angle bracket or a quote, so surrounding words and HTML
  // attribute quotes are left out.
  static const QRegularExpression links(QStringLiteral("https?://[^\\s<>\"']+"),
                                        QRegularExpression::CaseInsensitiveOption);
  for (auto match = links.globalMatch(text); match.hasNext();) {
    // StrictMode makes malformed links invalid, and they are skipped.
    const QUrl url(match.next().captured(), QUrl::StrictMode);
    if (!url.isValid() || !url.userInfo().isEmpty() || url.port() != -1) continue;
    const std::optional<QString> candidate = candidateId(url);
    if (candidate && isYoutubeVideoId(*candidate)) return candidate;
  }
  return std::nullopt;
}

bool isYoutubeVideoId(const QString &candidate) {
  // The anchors require the whole string to match, not just part of it.
  static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9_-]{11}$"));
  return pattern.match(candidate).hasMatch();
}

QString youtubeWatchLink(const QString &videoId) { return "https://www.youtube.com/watch?v=" + videoId; }

}  // namespace vexila
