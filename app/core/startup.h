#pragma once

#include "core/app_settings.h"

namespace vexila {

// The start-up steps before the first screen: resolves and sets the data folder, registers
// the licence entries, reads the settings into the process-wide `settings`, and retires the
// PhoWhisper models. Damaged files never stop it.
void startUp();

// Clears a chosen PhoWhisper model (saving the settings) and deletes the retired model files
// from `dataDir`. The application starts even when the settings cannot be written.
void retirePhoWhisper(AppSettings &settings, const QString &dataDir);

}  // namespace vexila
