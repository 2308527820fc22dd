/*
 * Shapes the licence registry's entries for the licence page. licenseComponents merges entries by
 * package name, so a package named by several entries carries all of their texts, and then sorts
 * the packages. licenseGroups filters them by a search query and files each one under one of three
 * fixed headings by exact name. licenseKind classifies a text by the first known phrase it
 * contains.
 */
#include "core/license_groups.h"

#include <QMap>

namespace vexila {

QString licenseKind(const QString &text) {
  // Order matters: a 3-clause BSD text also contains "redistributions in binary form", so its
  // "neither the name" phrase is listed first and a text holding both yields "BSD-3".
  static const std::pair<const char *, const char *> kinds[] = {
      {"sil open font license", "OFL"},
      {"apache license", "Apache 2.0"},
      {"mozilla public license", "MPL 2.0"},
      {"bsd 3-clause", "BSD-3"},
      {"neither the name", "BSD-3"},
      {"bsd 2-clause", "BSD"},
      {"redistributions in binary form", "BSD"},
      {"mit license", "MIT"},
      {"permission is hereby granted, free of charge", "MIT"},
      {"zlib", "zlib"},
      {"unicode", "Unicode"},
  };
  // Every phrase is written in lower case, so lowering the text once makes the match ignore case.
  const QString lower = text.toLower();
  for (const auto &[phrase, kind] : kinds)
    if (lower.contains(QLatin1String(phrase))) return kind;
  return "Khác";
}

QList<LicenseComponent> licenseComponents(const QList<LicenseEntry> &entries) {
  QList<LicenseComponent> components;
  // Maps each package name to its position in `components`, which keeps first-seen order until the
  // sort.
  QMap<QString, qsizetype> indexOf;
  for (const LicenseEntry &entry : entries) {
    for (const QString &package : entry.packages) {
      auto found = indexOf.find(package);
      if (found == indexOf.end()) {
        found = indexOf.insert(package, components.size());
        components.append({package, {}});
      }
      // Texts are appended in entry order; a package named twice in one entry gets that text
      // twice.
      components[*found].texts.append(entry.text);
    }
  }
  // Being a stable sort, names that differ only in case keep their first-seen order.
  std::stable_sort(components.begin(), components.end(), [](const LicenseComponent &a, const LicenseComponent &b) {
    return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
  });
  return components;
}

QList<LicenseGroup> licenseGroups(const QList<LicenseComponent> &components, const QString &query) {
  static const QStringList models = {"Whisper (OpenAI)", "whisper.cpp", "Silero VAD"};
  static const QStringList fonts = {"Be Vietnam Pro",   "Montserrat",     "Lexend",  "Anton",
                                    "Playfair Display", "Dancing Script", "Baloo 2", "Phosphor Icons"};
  // Indices 0, 1 and 2 are the group numbers chosen below; this list order is the display order.
  QList<LicenseGroup> groups = {{"MODEL & NHẬN DIỆN", {}}, {"PHÔNG CHỮ & BIỂU TƯỢNG", {}}, {"THƯ VIỆN", {}}};
  const QString needle = query.trimmed().toLower();
  for (const LicenseComponent &component : components) {
    // An empty or blank query keeps every component.
    if (!needle.isEmpty() && !component.name.toLower().contains(needle)) continue;
    // Matching is exact and case-sensitive, so a name missing from both lists falls into the third
    // group.
    const int group = models.contains(component.name) ? 0 : fonts.contains(component.name) ? 1 : 2;
    groups[group].members.append(component);
  }
  // Empty groups are dropped only after filling, so the indices above stay valid.
  groups.removeIf([](const LicenseGroup &group) { return group.members.isEmpty(); });
  return groups;
}

}  // namespace vexila
