#pragma once

#include <QFont>
#include <QString>

#include <vector>

namespace vexila {

// The subtitle font files of assets/fonts, registered with Qt and known under the
// catalogue's family names ("BeVietnamPro", "PlayfairDisplay"…), which differ from
// the names the files carry ("Be Vietnam Pro"…).
//
// The files are static, one per weight: Qt 6.4 cannot set a variable font's "wght"
// axis, so a wanted weight is drawn with the nearest weight the family has.

// Registers every font file once (later calls return at once). Looks in
// assets/fonts next to the executable, then in the source tree's assets.
// Returns false when no font could be registered.
bool registerSubtitleFonts();

// Static weights (100…900) registered for a catalogue family, ascending; empty for
// a family without files.
std::vector<int> registeredWeights(const QString &family);

// A font of the catalogue family at the registered weight nearest to `weight`
// (a tie goes to the lighter one, the weight class of the wanted weight). A family
// without files is passed to Qt by name with the weight class. Characters the
// family lacks (Han) fall back to a font that has them. The size is left unset.
QFont subtitleFont(const QString &family, int weight);

}  // namespace vexila
