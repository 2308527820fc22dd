#pragma once

#include "core/license_groups.h"
#include "core/ui/page.h"

class QLineEdit;
class QLabel;
class QVBoxLayout;

namespace vexila {

// "Giấy phép": the components the application is made from, in their fixed groups with a
// count each, a search over their names, and a detail page per component.
class LicensesPage : public Page {
  Q_OBJECT

 public:
  explicit LicensesPage(const QList<LicenseEntry> &entries, QWidget *parent = nullptr);

  QLineEdit *searchField() const { return _search; }

 private:
  void _showGroups();
  QWidget *_row(const LicenseComponent &component);

  QList<LicenseComponent> _components;
  QLineEdit *_search;
  QVBoxLayout *_groups;
  QWidget *_shown = nullptr;  // the groups for the current query
};

}  // namespace vexila
