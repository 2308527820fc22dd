#include "speech/file_digest.h"

#include <QFile>

#include <memory>
#include <openssl/evp.h>

namespace vexila {

namespace {

// Large reads keep the hash, not the system calls, the bottleneck.
constexpr qint64 kBlockBytes = 1 << 20;

struct DigestContextFree {
  void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

// OpenSSL rather than QCryptographicHash: it uses the processor's SHA extensions, and a
// 1 GB model is checked many times faster than with Qt's portable implementation.
std::optional<QString> fileSha256Hex(const QString &path, const std::function<bool()> &shouldStop) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  QByteArray block(kBlockBytes, Qt::Uninitialized);
  for (;;) {
    if (shouldStop && shouldStop()) return std::nullopt;
    const qint64 got = file.read(block.data(), block.size());
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    if (EVP_DigestUpdate(context.get(), block.constData(), size_t(got)) != 1) return std::nullopt;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

}  // namespace vexila
