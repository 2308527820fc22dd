/*
 * Keeps one process-wide list of collectors: add appends to it, and entries runs every collector
 * in turn and concatenates the results, caching nothing.
 */
#include "core/license_registry.h"

namespace vexila {

namespace {

QList<LicenseRegistry::Collector> &collectors() {
  static QList<LicenseRegistry::Collector> list;
  return list;
}

}  // namespace

void LicenseRegistry::add(Collector collector) { collectors().append(std::move(collector)); }

QList<LicenseEntry> LicenseRegistry::entries() {
  QList<LicenseEntry> all;
  for (const Collector &collect : collectors()) all += collect();
  return all;
}

}  // namespace vexila
