/*
 * Reports machine facts: physical memory from sysconf page counts, and network state from Qt's
 * reachability backend, falling back to an interface scan when no backend loaded or it reports
 * Unknown.
 */
#include "media/device_facts.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

#include <unistd.h>

namespace vexila::media {
namespace {

bool anyInterfaceOnline() {
  for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
    const auto flags = interface.flags();
    if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp) ||
        !flags.testFlag(QNetworkInterface::IsRunning))
      continue;
    // An interface counts as online only once it also holds at least one address.
    if (!interface.addressEntries().isEmpty()) return true;
  }
  return false;
}

}  // namespace

int64_t physicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 on failure, so both values must be positive; the product is formed in 64
  // bits.
  return pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize : 0;
}

NetworkMonitor::NetworkMonitor()
    : _backend(QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {}

NetworkFacts NetworkMonitor::current() const {
  const QNetworkInformation *information = _backend ? QNetworkInformation::instance() : nullptr;
  if (!information || information->reachability() == QNetworkInformation::Reachability::Unknown)
    return {anyInterfaceOnline(), false};
  const bool online = information->reachability() == QNetworkInformation::Reachability::Online;
  return {online, online && information->isMetered()};
}

}  // namespace vexila::media
