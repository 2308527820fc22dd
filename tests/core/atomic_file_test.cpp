#include "core/atomic_file.h"

#include "text_file.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QTemporaryDir>

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <system_error>
#include <thread>

using namespace vexila;

namespace {

constexpr qsizetype kBlockSize = 256 * 1024;

// The content of write `number`: a large block of one letter after its number, so that a
// half-written or mixed file shows.
QByteArray contentOf(int number) {
  return QByteArray::number(number).leftJustified(8, ' ') + QByteArray(kBlockSize, char('a' + number % 26));
}

// The number of a whole content, or -1 when `bytes` are not one.
int numberOf(const QByteArray &bytes) {
  bool ok = false;
  const int number = bytes.left(8).trimmed().toInt(&ok);
  return ok && bytes == contentOf(number) ? number : -1;
}

// Reads the file over and over on a thread of its own until stopped, counting the reads that
// found it holding something other than one whole content.
class Reader {
 public:
  explicit Reader(QString path)
      : _thread([this, path = std::move(path)] {
          while (!_stop) {
            const QByteArray bytes = readText(path);
            if (!bytes.isEmpty() && numberOf(bytes) < 0) ++_broken;
            ++_reads;
          }
        }) {}
  // The broken reads seen until now; the reader stops.
  int stop() {
    _stop = true;
    _thread.join();
    return _broken;
  }
  int reads() const { return _reads; }

 private:
  std::atomic<bool> _stop = false;
  std::atomic<int> _broken = 0, _reads = 0;
  std::thread _thread;
};

}  // namespace

// Requests made while a write runs are answered by one write of the latest of them: the file
// always holds one whole content, never goes back to an older one once a caller was answered,
// and ends holding the last.
TEST(WriteFileInOrder, QuickWritesEndWithTheLatestContentAndSkipTheOlderOnes) {
  QTemporaryDir tmp;
  const QString path = QDir(tmp.path()).filePath("project.json");
  writeText(path, contentOf(0));
  Reader reader(path);
  constexpr int kRounds = 5, kRequests = 40;
  std::atomic<int> written = 0;
  int number = 0;
  for (int round = 0; round < kRounds; ++round) {
    // The first write of the round waits until every request of the round has been made.
    std::promise<void> allAsked;
    std::shared_future<void> asked = allAsked.get_future().share();
    std::atomic<bool> held = false;
    QList<QFuture<void>> futures;
    for (int i = 0; i < kRequests; ++i) {
      const int mine = ++number;
      futures.append(writeFileInOrder(path, [mine, asked, &held, &written] {
        if (!held.exchange(true)) asked.wait();
        ++written;
        return contentOf(mine);
      }));
    }
    allAsked.set_value();
    for (int i = 0; i < kRequests; ++i) {
      futures[i].waitForFinished();
      EXPECT_GE(numberOf(readText(path)), number - kRequests + 1 + i) << "round " << round << ", request " << i;
    }
  }
  EXPECT_EQ(reader.stop(), 0) << "of " << reader.reads() << " reads";
  EXPECT_EQ(numberOf(readText(path)), number);
  EXPECT_LE(written, 2 * kRounds);
  EXPECT_FALSE(QFile::exists(path + ".tmp"));
}

// When the write that answers several callers fails, each of them hears of it, and the file
// keeps what it held.
TEST(WriteFileInOrder, AFailedWriteFailsEveryCallerItAnswers) {
  QTemporaryDir tmp;
  const QString path = QDir(tmp.path()).filePath("project.json");
  writeText(path, contentOf(0));
  // A folder in the place of the temporary file makes the write fail, even for root.
  ASSERT_TRUE(QDir(tmp.path()).mkdir("project.json.tmp"));
  QList<QFuture<void>> futures;
  for (int i = 1; i <= 10; ++i) futures.append(writeFileInOrder(path, contentOf(i)));
  for (QFuture<void> &future : futures) EXPECT_THROW(future.waitForFinished(), std::system_error);
  EXPECT_EQ(numberOf(readText(path)), 0);

  ASSERT_TRUE(QDir(tmp.path()).rmdir("project.json.tmp"));
  EXPECT_NO_THROW(writeFileInOrder(path, contentOf(11)).waitForFinished());
  EXPECT_EQ(numberOf(readText(path)), 11);
  EXPECT_FALSE(QFile::exists(path + ".tmp"));
}
