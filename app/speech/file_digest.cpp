#include "speech/file_digest.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

// Large reads keep the hash, not the system calls, the bottleneck.
constexpr qint64 kBlockBytes = 1 << 20;

} // namespace

std::optional<QString> fileSha256Hex(const QString& path, const std::function<bool()>& shouldStop)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(kBlockBytes, Qt::Uninitialized);
    for (;;) {
        if (shouldStop && shouldStop())
            return std::nullopt;
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), got));
    }
    return QString::fromLatin1(hash.result().toHex());
}
