#pragma once

#include "core/json_read.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vexila {

// One subtitle cue, or one recognised word with its times (then without keywords and
// translation). A value: cue lists are changed by replacing cues, never by editing one, so
// copies of a list share every cue they did not replace.
struct Segment {
  qint64 startMs = 0;  // in the source video
  qint64 endMs = 0;
  QString text;
  QStringList keywords;                // drawn in the keyword colour; no duplicates, in insertion order
  std::optional<QString> translation;  // the second line

  struct Changes {
    std::optional<qint64> startMs;
    std::optional<qint64> endMs;
    std::optional<QString> text;
    std::optional<QStringList> keywords;
    std::optional<QString> translation;
    bool clearTranslation = false;  // wins over `translation`
  };
  Segment copyWith(const Changes &changes) const;

  bool operator==(const Segment &other) const = default;

  // The cue object of the project file: "startMs", "endMs", "text", "kw" when there are
  // keywords, "tr" when there is a translation.
  Json toCueJson() const;
  static Segment fromCueJson(const Json &object);
  // The word object of the project file: "s", "e", "t".
  Json toWordJson() const;
  static Segment fromWordJson(const Json &object);
};

using Segments = QList<Segment>;

}  // namespace vexila
