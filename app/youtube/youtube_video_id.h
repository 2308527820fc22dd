#pragma once

#include <QString>

#include <optional>

namespace vexila {

// The id of the first YouTube video linked in `text` (a pasted link or a shared text with
// words around it): youtu.be/ID, youtube.com/watch?v=ID and youtube.com/shorts|live|embed/ID,
// on the hosts youtu.be and youtube.com bare or with www., m. or music. A link whose id is not
// exactly 11 of the characters A–Z, a–z, 0–9, "_" and "-" is passed over.
std::optional<QString> youtubeVideoId(const QString &text);

// Whether `candidate` has the form of a video id: exactly 11 of the characters above.
bool isYoutubeVideoId(const QString &candidate);

// The one link handed to outside programs for a video: made from a checked id, never from
// what the user typed.
QString youtubeWatchLink(const QString &videoId);

}  // namespace vexila
