#pragma once

#include "core/license_groups.h"
#include "core/ui/page.h"

namespace vexila {

// One component of the licence list: its name, its kind and every licence text that names
// it, each in its own card as selectable text.
class LicenseDetailPage : public Page {
  Q_OBJECT

 public:
  explicit LicenseDetailPage(const LicenseComponent &component, QWidget *parent = nullptr);
};

}  // namespace vexila
