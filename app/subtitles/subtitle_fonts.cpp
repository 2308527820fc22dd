/*
 * Registers the bundled .ttf files with Qt, indexing each one by the catalogue family, weight and
 * style parsed from its file name, and builds fonts from that index. `registerSubtitleFonts` runs
 * the scan under a once flag. Both lookups call it first, so the shared static index is filled
 * before any search.
 */
#include "subtitles/subtitle_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QRegularExpression>

#include <cstdlib>
#include <map>
#include <mutex>

namespace vexila {

namespace {

// One registered file: the family and style names Qt knows it by.
struct Face {
  QString qtFamily;
  QString styleName;
};

// Catalogue family -> weight -> face.
using Registry = std::map<QString, std::map<int, Face>>;

Registry &registry() {
  static Registry faces;
  return faces;
}

QStringList fontDirCandidates() {
  QStringList dirs;
  // The folder beside the executable needs a running application; without one, only the build-time
  // assets folder is tried.
  if (QCoreApplication::instance()) dirs << QCoreApplication::applicationDirPath() + "/assets/fonts";
  dirs << QStringLiteral(VEXILA_ASSETS_DIR) + "/fonts";
  return dirs;
}

// Files are named <CatalogueFamily>_<weight><Style>.ttf, e.g. Montserrat_200ExtraLight.ttf.
// The style is taken from the name because Montserrat and Lexend report Thin and
// ExtraLight with the same weight, so only the style name tells them apart.
void registerFile(const QFileInfo &file) {
  static const QRegularExpression pattern("^([A-Za-z0-9]+)_(\\d{3})([A-Za-z]+)$");
  const QRegularExpressionMatch match = pattern.match(file.completeBaseName());
  if (!match.hasMatch()) return;
  const int id = QFontDatabase::addApplicationFont(file.absoluteFilePath());
  if (id < 0) return;
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) return;
  // A later file with the same family and weight replaces the earlier entry.
  registry()[match.captured(1)][match.captured(2).toInt()] = {families.first(), match.captured(3)};
}

void registerAll() {
  for (const QString &path : fontDirCandidates()) {
    const QDir dir(path);
    const QFileInfoList files = dir.entryInfoList({"*.ttf"}, QDir::Files, QDir::Name);
    if (files.isEmpty()) continue;
    for (const QFileInfo &file : files) registerFile(file);
    // Only the first folder holding any .ttf file is used; later candidates are not scanned.
    return;
  }
}

// Example: 350 gives 3 and so class 300. 50 clamps to 100 and 1200 clamps to 900.
QFont::Weight weightClass(int weight) { return QFont::Weight(std::clamp(weight / 100, 1, 9) * 100); }

}  // namespace

bool registerSubtitleFonts() {
  static std::once_flag once;
  std::call_once(once, registerAll);
  // `call_once` means a scan that registered nothing is not retried; later calls only report
  // whether the index holds anything.
  return !registry().empty();
}

std::vector<int> registeredWeights(const QString &family) {
  registerSubtitleFonts();
  std::vector<int> weights;
  const auto found = registry().find(family);
  if (found == registry().end()) return weights;
  for (const auto &[weight, face] : found->second) weights.push_back(weight);
  return weights;
}

QFont subtitleFont(const QString &family, int weight) {
  registerSubtitleFonts();
  QFont font;
  font.setHintingPreference(QFont::PreferNoHinting);
  const auto found = registry().find(family);
  if (found == registry().end()) {
    font.setFamilies({family});
    font.setWeight(weightClass(weight));
    return font;
  }
  const auto &faces = found->second;
  auto nearest = faces.begin();
  for (auto it = faces.begin(); it != faces.end(); ++it)
    if (std::abs(it->first - weight) < std::abs(nearest->first - weight)) nearest = it;
  font.setFamilies({nearest->second.qtFamily});
  font.setStyleName(nearest->second.styleName);
  font.setWeight(QFont::Weight(nearest->first));
  return font;
}

}  // namespace vexila
