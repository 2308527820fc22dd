/*
 * Tests how license texts are sorted into kinds by the first phrase that matches. Entries that
 * name the same package merge into one component, and components fall into fixed groups that can
 * be searched by name.
 */
#include "core/license_groups.h"

#include <gtest/gtest.h>

namespace vexila {
namespace {

// The phrases are tried in a fixed order. The Apache text also names MIT yet reads as Apache 2.0,
// and the BSD-3 phrases are tried before the plain BSD ones. A text that matches no phrase is
// Khác.
TEST(LicenseKindTest, FirstMatchingPhraseWins) {
  const std::pair<const char *, const char *> cases[] = {
      {"This Font Software is licensed under the SIL Open Font License, Version 1.1.", "OFL"},
      {"Apache License Version 2.0 ... also mentions the MIT License", "Apache 2.0"},
      {"Mozilla Public License Version 2.0", "MPL 2.0"},
      {"BSD 3-Clause License", "BSD-3"},
      {"Neither the name of the copyright holder nor ...", "BSD-3"},
      {"BSD 2-Clause License", "BSD"},
      {"Redistributions in binary form must reproduce ...", "BSD"},
      {"MIT License. Speech models used on device.", "MIT"},
      {"Permission is hereby granted, free of charge, to any person", "MIT"},
      {"zlib License", "zlib"},
      {"UNICODE LICENSE V3", "Unicode"},
      {"GNU Lesser General Public License v3", "Khác"},
  };
  for (const auto &[text, kind] : cases) EXPECT_EQ(licenseKind(text), kind) << text;
}

// Qt is named by two entries, once on its own and once with zlib, so it ends up with two texts;
// zlib gets only the second.
QList<LicenseEntry> sampleEntries() {
  return {
      {{"whisper.cpp"}, "MIT License."},
      {{"Whisper (OpenAI)"}, "MIT License."},
      {{"Be Vietnam Pro"}, "SIL Open Font License"},
      {{"Qt"}, "GNU Lesser General Public License v3"},
      {{"Qt", "zlib"}, "zlib License"},
      {{"Phosphor Icons"}, "MIT License."},
  };
}

QStringList names(const QList<LicenseComponent> &components) {
  QStringList out;
  for (const LicenseComponent &c : components) out << c.name;
  return out;
}

// Components come out in name order, one for each package named, whichever entry named it.
TEST(LicenseGroupsTest, PackagesNamedTwiceAreOneComponentWithBothTexts) {
  const QList<LicenseComponent> components = licenseComponents(sampleEntries());
  EXPECT_EQ(names(components),
            QStringList({"Be Vietnam Pro", "Phosphor Icons", "Qt", "Whisper (OpenAI)", "whisper.cpp", "zlib"}));
  const LicenseComponent &qt = components[2];
  EXPECT_EQ(qt.texts.size(), 2);
  EXPECT_EQ(qt.kind(), "zlib");  // the joined texts are matched, in the table's order
}

// An empty search gives all three groups in fixed order. A search is trimmed and matched against
// names without regard to case, and a group left with no members is dropped, so no match gives an
// empty list.
TEST(LicenseGroupsTest, FixedGroupsInOrderAndSearchByName) {
  const QList<LicenseComponent> components = licenseComponents(sampleEntries());
  const QList<LicenseGroup> all = licenseGroups(components, "");
  ASSERT_EQ(all.size(), 3);
  EXPECT_EQ(all[0].heading, "MODEL & NHẬN DIỆN");
  EXPECT_EQ(names(all[0].members), QStringList({"Whisper (OpenAI)", "whisper.cpp"}));
  EXPECT_EQ(all[1].heading, "PHÔNG CHỮ & BIỂU TƯỢNG");
  EXPECT_EQ(names(all[1].members), QStringList({"Be Vietnam Pro", "Phosphor Icons"}));
  EXPECT_EQ(all[2].heading, "THƯ VIỆN");
  EXPECT_EQ(names(all[2].members), QStringList({"Qt", "zlib"}));

  const QList<LicenseGroup> whisper = licenseGroups(components, "  WHISPER ");
  ASSERT_EQ(whisper.size(), 1);
  EXPECT_EQ(names(whisper[0].members), QStringList({"Whisper (OpenAI)", "whisper.cpp"}));
  EXPECT_TRUE(licenseGroups(components, "nothing like this").isEmpty());
}

}  // namespace
}  // namespace vexila
