#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vexila {

// One licence shown on the licence page: the packages it covers and its text.
struct LicenseEntry {
  QStringList packages;
  QString text;
};

// The licences of everything the application ships. Collectors are registered at start-up
// and run only when the list is first asked for, so reading the texts costs nothing until
// the licence page opens.
class LicenseRegistry {
 public:
  using Collector = std::function<QList<LicenseEntry>()>;

  static void add(Collector collector);
  // Every registered collector's entries, in the order of registration.
  static QList<LicenseEntry> entries();
};

}  // namespace vexila
