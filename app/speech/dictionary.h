#pragma once

// The user's remembered corrections, kept in "dictionary.json" in the data directory: one JSON
// object mapping a lower-cased find text to its replacement, in the order of first addition.

#include "speech/cue_edits.h"

#include <QString>

namespace vexila {

class Dictionary {
 public:
  explicit Dictionary(const QString &dataDir);

  // The entries in file order. A missing file or text that is not JSON reads as no entries;
  // an unreadable file or JSON of another shape throws.
  Replacements load() const;

  // Stores find (trimmed, lower-cased) → replacement (trimmed); an existing entry keeps its place.
  void add(const QString &find, const QString &replacement) const;

  // Removes the entry with this key as stored.
  void remove(const QString &key) const;

  // Writes the entries compactly and atomically (throws std::system_error on failure).
  void save(const Replacements &entries) const;

  QString path() const { return _path; }

 private:
  QString _path;
};

}  // namespace vexila
