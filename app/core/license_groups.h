#pragma once

#include "core/license_registry.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vexila {

// The short name of the licence a text states ("MIT", "Apache 2.0", "OFL"…, "Khác" when
// none is recognised); the first matching phrase wins.
QString licenseKind(const QString &text);

// One package of the licence list with every licence text that names it.
struct LicenseComponent {
  QString name;
  QStringList texts;
  QString kind() const { return licenseKind(texts.join('\n')); }
};

// The registry's entries as components sorted by name, ignoring case.
QList<LicenseComponent> licenseComponents(const QList<LicenseEntry> &entries);

struct LicenseGroup {
  QString heading;  // "MODEL & NHẬN DIỆN", "PHÔNG CHỮ & BIỂU TƯỢNG" or "THƯ VIỆN"
  QList<LicenseComponent> members;
};

// The fixed groups in display order, each with the components whose lower-cased name
// contains the trimmed, lower-cased query; groups left empty are omitted.
QList<LicenseGroup> licenseGroups(const QList<LicenseComponent> &components, const QString &query);

}  // namespace vexila
