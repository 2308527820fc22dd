#include "core/startup.h"

#include "core/data_dir.h"
#include "core/licenses.h"
#include "core/project_leftovers.h"
#include "speech/model_store.h"

#include <exception>

namespace vexila {

void retirePhoWhisper(AppSettings &settings, const QString &dataDir) {
  const auto chosen = settings.model();
  if (chosen && chosen->contains("phowhisper")) {
    try {
      settings.setModel(std::nullopt);
    } catch (const std::exception &) {
      // The value in memory is cleared already; the file is rewritten by the next setter.
    }
  }
  ModelStore(dataDir, [&settings] { return settings.model(); }).removeRetiredPhoWhisper();
}

void startUp() {
  setDataDir(resolveDataDir());
  registerLicenses();
  removeStaleTemporaries(dataDir());
  setSettings(std::make_unique<AppSettings>(dataDir()));
  retirePhoWhisper(settings(), dataDir());
}

}  // namespace vexila
