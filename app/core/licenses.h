#pragma once

#include "core/license_registry.h"

namespace vexila {

// The application's own licence entries: speech models and engines, icons, fonts.
QList<LicenseEntry> applicationLicenses();
// One entry per library the programs link, with the licence text Debian installs for it.
QList<LicenseEntry> libraryLicenses();
// Registers both lists with the LicenseRegistry, the application's first.
void registerLicenses();

}  // namespace vexila
