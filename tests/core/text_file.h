// Whole files as bytes, for tests that plant a file or read back what was stored.
#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `text`; a failed open fails the test.
void writeText(const QString &path, const QByteArray &text);

// The file's bytes, or nothing when it cannot be opened.
QByteArray readText(const QString &path);
