/*
 * Plants a file's bytes for a test and reads a whole file back, giving empty bytes when it cannot
 * be opened.
 */
#include "text_file.h"

#include <QFile>

#include <gtest/gtest.h>

void writeText(const QString &path, const QByteArray &text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

QByteArray readText(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
