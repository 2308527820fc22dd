/*
 * Checks that resolveDataDir puts the Vexila folder under XDG_DATA_HOME and also makes the missing
 * folders above it.
 */
#include "core/data_dir.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DataDir, FollowsXdgDataHomeAndCreatesParents) {
  QTemporaryDir tmp;
  const QString base = tmp.path() + "/a/b";
  qputenv("XDG_DATA_HOME", base.toUtf8());
  const QString dir = resolveDataDir();
  EXPECT_EQ(dir, base + "/Vexila");
  EXPECT_TRUE(QDir(dir).exists());
}
