#include "core/licenses.h"

#include "core/assets.h"

#include <QFile>

namespace vexila {

namespace {

// The text of a file, or `fallback` when it cannot be read.
QString textOf(const QString &path, const QString &fallback) {
  QFile file(path);
  // A missing or unreadable file gives the fallback rather than an error.
  if (!file.open(QIODevice::ReadOnly)) return fallback;
  const QString text = QString::fromUtf8(file.readAll());
  // A blank file also gives the fallback; otherwise the untrimmed text is kept.
  return text.trimmed().isEmpty() ? fallback : text;
}

LicenseEntry fontEntry(const QString &family, const QString &licenceFile) {
  // Every font falls back to the same one-line OFL notice.
  return {{family}, textOf(assetPath("fonts/" + licenceFile), "SIL Open Font License, Version 1.1.")};
}

struct Library {
  const char *name;
  const char *copyrightFile;  // under /usr/share/doc
  const char *notice;         // used when the installed text is missing
};

constexpr Library kLibraries[] = {
    {"Qt", "libqt6core6", "GNU Lesser General Public License v3. Copyright (C) The Qt Company Ltd."},
    {"FFmpeg", "libavcodec59", "GNU Lesser General Public License v2.1 or later. Copyright (c) the FFmpeg developers."},
    {"x264", "libx264-164", "GNU General Public License v2 or later. Copyright (C) the x264 project."},
    {"ICU", "libicu72", "Unicode License (ICU). Copyright (C) Unicode, Inc. and others."},
    {"libcurl", "libcurl4", "curl License (MIT style). Copyright (c) Daniel Stenberg and contributors."},
    {"OpenSSL", "libssl3", "Apache License 2.0. Copyright (c) the OpenSSL Project Authors."},
    {"nlohmann-json", "nlohmann-json3-dev", "MIT License. Copyright (c) 2013-2022 Niels Lohmann."},
    {"OpenBLAS", "libopenblas0-pthread", "BSD 3-Clause License. Copyright (c) the OpenBLAS project."},
};

}  // namespace

// These package names must match licenseGroups' lists exactly, or they are filed under the
// libraries heading.
QList<LicenseEntry> applicationLicenses() {
  return {
      {{"Whisper (OpenAI)"}, "MIT License. Speech models used on device."},
      {{"whisper.cpp"}, "MIT License. Copyright (c) 2023-2024 The ggml authors."},
      {{"Silero VAD"}, "MIT License. Copyright (c) 2020-present Silero Team."},
      {{"Phosphor Icons"}, "MIT License. Copyright (c) 2023 Phosphor Icons."},
      fontEntry("Be Vietnam Pro", "OFL.txt"),
      fontEntry("Montserrat", "Montserrat-OFL.txt"),
      fontEntry("Lexend", "Lexend-OFL.txt"),
      fontEntry("Anton", "Anton-OFL.txt"),
      fontEntry("Playfair Display", "Playfair-OFL.txt"),
      fontEntry("Dancing Script", "Dancing-OFL.txt"),
      fontEntry("Baloo 2", "Baloo2-OFL.txt"),
  };
}

QList<LicenseEntry> libraryLicenses() {
  QList<LicenseEntry> entries;
  for (const Library &library : kLibraries) {
    // The path is fixed, so on a system without these files every library shows its notice.
    const QString path = QString("/usr/share/doc/%1/copyright").arg(library.copyrightFile);
    entries.append({{library.name}, textOf(path, library.notice)});
  }
  return entries;
}

void registerLicenses() {
  // Only the functions are stored here; no file is read until LicenseRegistry::entries() runs
  // them, application entries first.
  LicenseRegistry::add(applicationLicenses);
  LicenseRegistry::add(libraryLicenses);
}

}  // namespace vexila
