#pragma once

#include "subtitles/subtitle_style.h"

#include <QList>
#include <QString>

namespace vexila {

// A style the user saved under a name of their own.
struct SavedStyle {
  QString name;
  SubtitleStyle style;
};

// The user's own styles, shared by every project: "my_styles.json" in the data directory, a
// compact JSON array of {"name", "style"} objects, oldest first, names unique.
class MyStyles {
 public:
  explicit MyStyles(const QString &dataDir);

  // The saved styles in file order. A missing, unreadable or damaged file (any entry without a
  // text name or a valid style) reads as no styles: the next save starts the file anew.
  QList<SavedStyle> load() const;
  // Saves `style` as `name`: an entry of that name is replaced and moves to the end.
  // Throws std::system_error when the file cannot be written.
  void add(const QString &name, const SubtitleStyle &style) const;
  // Drops the entry of that name. Throws as `add` does.
  void remove(const QString &name) const;
  // "Mẫu N" with the smallest N from 1 up that no saved style is named.
  QString nextName() const;

  QString path() const { return _path; }

 private:
  void _save(const QList<SavedStyle> &styles) const;

  QString _path;
};

}  // namespace vexila
