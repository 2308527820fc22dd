/*
 * Test fixture for the model download tests. SetUp makes three models with pseudo-random content
 * and serves each from a local HTTP server. It builds catalogue entries whose URL, size and
 * SHA-256 come from that content, so a correct download matches the catalogue. makeStore builds a
 * ModelStore over a data directory that SetUp names but does not create, and the store's
 * chosen-model callback returns the given file each time it is asked. The free helpers read, write
 * and hash files for checks.
 */
#pragma once

// Shared by the download tests: a local server, a temporary data directory and small model
// files whose sizes and digests a test catalogue carries.

#include "event_loop.h"
#include "local_http_server.h"
#include "speech/model_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>

// Deterministic bytes that differ from file to file.
inline std::string patternBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  // Each byte takes the low eight bits of the next generator output, so the same seed always
  // yields the same bytes.
  for (char &byte : bytes) byte = char(random());
  return bytes;
}

inline QString sha256Hex(const std::string &bytes) {
  // Lowercase hex, as QByteArray::toHex gives it, for comparison with catalogue digests.
  return QString::fromLatin1(
      QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256)
          .toHex());
}

inline std::string readAll(const QString &path) {
  QFile file(path);
  // A missing file reads as empty.
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), size_t(bytes.size()));
}

inline void writeFile(const QString &path, const std::string &bytes) {
  QFile file(path);
  // Truncate so that a shorter write leaves no old bytes behind.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

// A model served at "/models/<file>" (or at `path`) with the given content.
struct ServedModel {
  vexila::ModelInfo info;
  std::string content;
  std::string path;
};

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureCoreApplication();
    ASSERT_TRUE(_dir.isValid());
    // Only named here; tests that place files call mkpath first.
    dataDir = _dir.path() + "/data";
    vad = makeModel("vad.bin", 40 * 1024, 1);
    small = makeModel("small.bin", 300 * 1024, 2);
    base = makeModel("base.bin", 200 * 1024, 3);
    // Distinct seeds keep the three contents apart, so a file landing under the wrong name would
    // fail its digest.
    for (const ServedModel *model : {&vad, &small, &base}) server.serveFile(model->path, model->content);
  }

  ServedModel makeModel(const QString &file, size_t size, unsigned seed) const {
    ServedModel model;
    model.content = patternBytes(size, seed);
    model.path = "/models/" + file.toStdString();
    model.info = {
        file,         "Nhãn " + file, QString::fromStdString(server.url(model.path)), sha256Hex(model.content),
        qint64(size), "ghi chú"};
    return model;
  }

  vexila::ModelCatalogue catalogue() const {
    vexila::ModelCatalogue result;
    // Order matters: small comes first, and the store falls back to it when no chosen model is
    // present.
    result.models = {small.info, base.info};
    result.voiceActivity = vad.info;
    return result;
  }

  vexila::ModelStore makeStore(std::optional<QString> chosen = std::nullopt) const {
    return vexila::ModelStore(
        dataDir, [chosen] { return chosen; }, catalogue());
  }

  QString modelPath(const ServedModel &model) const { return dataDir + "/" + model.info.file; }
  QString partPath(const ServedModel &model) const { return modelPath(model) + ".part"; }
  void putPartFile(const ServedModel &model, const std::string &bytes) const {
    QDir().mkpath(dataDir);
    writeFile(partPath(model), bytes);
  }

  LocalHttpServer server;
  QString dataDir;
  ServedModel vad, small, base;

 private:
  QTemporaryDir _dir{QDir::tempPath() + "/vexila-downloads-XXXXXX"};
};
