/*
 * Checks fetchYoutubeThumbnail against a LocalHttpServer passed in as its base URL. A checked id's
 * picture is written whole to the target path. Error pages, wrong or oversized pictures, endless
 * or cut bodies, redirects and unreachable servers all leave no file behind. The fetch reports
 * once through a callback with whether the picture was stored. It is tied to an owner QObject, and
 * destroying the owner stops the transfer and silences the callback. fetch() wraps one call with a
 * local owner and runs events until the report arrives.
 */
#include "youtube/youtube_thumbnail.h"

#include "event_loop.h"
#include "local_http_server.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <optional>

using namespace vexila;

namespace {

constexpr char kId[] = "dQw4w9WgXcQ";
// The request path expected for kId on any base URL.
const std::string kPath = std::string("/vi/") + kId + "/hqdefault.jpg";

// JPEG bytes of the given size; 480x360 is accepted, while 120x90 behind a 404 and 5000x8 are
// refused below.
std::string jpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return buffer.data().toStdString();
}

QByteArray contents(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class YoutubeThumbnailTest : public testing::Test {
 protected:
  void SetUp() override { ensureCoreApplication(); }

  // Fetches the picture of `id` from the local server; whether it was stored.
  bool fetch(const QString &id = kId) {
    // Stays empty if the callback never runs; the wait then fails and value_or(false) reports
    // nothing stored.
    std::optional<bool> stored;
    // Lives only for this call; the wait ends before it is destroyed.
    QObject owner;
    fetchYoutubeThumbnail(
        id, target, &owner, [&stored](bool done) { stored = done; }, QString::fromStdString(server.url("")));
    EXPECT_TRUE(runEventsUntil([&] { return stored.has_value(); }, 60));
    return stored.value_or(false);
  }

  LocalHttpServer server;
  QTemporaryDir project;
  // Inside the project folder; one test points it into a missing subfolder.
  QString target = QDir(project.path()).filePath("thumb.jpg");
};

TEST_F(YoutubeThumbnailTest, ThePictureOfTheCheckedIdIsStoredWhole) {
  const std::string picture = jpeg(480, 360);
  server.serveFile(kPath, picture, false);
  EXPECT_TRUE(fetch());
  EXPECT_EQ(contents(target).toStdString(), picture);
  ASSERT_EQ(server.requests().size(), 1U);
  EXPECT_EQ(server.requests().front().path, kPath);
  // Nothing of the atomic write is left beside it.
  EXPECT_EQ(QDir(project.path()).entryList(QDir::Files), QStringList{"thumb.jpg"});
}

TEST_F(YoutubeThumbnailTest, AnythingButAPictureOfSensibleSizeLeavesThePlaceholder) {
  struct Case {
    const char *what;
    HttpReply reply;
  };
  // Each case replaces the route's reply. Every case must end with the project folder holding no
  // file at all, temporary ones included.
  const Case cases[] = {
      {"not found, with YouTube's grey picture", {.status = 404, .body = jpeg(120, 90)}},
      {"a web page", {.body = "<html>consent</html>"}},
      {"a picture too large to be a card's", {.body = jpeg(5000, 8)}},
      {"a picture followed by more bytes than any picture needs",
       {.body = jpeg(480, 360) + std::string(kYoutubeThumbnailMaxBytes, '\0')}},
      {"a body without end", {.body = "xxxxxxxx", .repeat = 0}},
      {"a redirect elsewhere", redirectReply("http://127.0.0.1:1/other.jpg")},
      {"a cut picture", {.body = jpeg(480, 360), .cutAfter = 300}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    server.route(kPath, [reply = c.reply](const HttpRequest &) { return reply; });
    EXPECT_FALSE(fetch());
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(QDir(project.path()).entryList(QDir::Files), QStringList{});
  }
}

TEST_F(YoutubeThumbnailTest, OnlyAVideoIdReachesTheServer) {
  server.serveFile(kPath, jpeg(480, 360), false);
  // A path, a 10-character id, an id with a query and an empty string give an empty URL and send
  // no request.
  for (const QString &id : {QString("../../admin"), QString("dQw4w9WgXc"), QString("dQw4w9WgXcQ?x=1"), QString()}) {
    EXPECT_TRUE(youtubeThumbnailUrl(id).isEmpty()) << id.toStdString();
    EXPECT_FALSE(fetch(id));
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(youtubeThumbnailUrl(kId), QString("https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg"));
}

TEST_F(YoutubeThumbnailTest, AnUnreachableServerOrAGoneProjectStoresNothing) {
  std::optional<bool> stored;
  QObject owner;
  fetchYoutubeThumbnail(
      kId, target, &owner, [&stored](bool done) { stored = done; },
      QString("http://127.0.0.1:%1").arg(closedLocalPort()));
  ASSERT_TRUE(runEventsUntil([&] { return stored.has_value(); }, 60));
  EXPECT_FALSE(*stored);

  // The project was deleted while its picture was on the way: no folder is made again.
  server.serveFile(kPath, jpeg(480, 360), false);
  // The parent folder does not exist; the fetch must fail rather than create it.
  target = QDir(project.path()).filePath("deleted/thumb.jpg");
  EXPECT_FALSE(fetch());
  EXPECT_FALSE(QDir(project.path()).exists("deleted"));
}

TEST_F(YoutubeThumbnailTest, ALeavingOwnerStopsAStalledTransferAndHearsNothing) {
  // Sends 100 bytes of the picture, then stalls without closing.
  server.route(kPath, [](const HttpRequest &) {
    return HttpReply{.body = jpeg(480, 360), .cutAfter = 100, .stallAtCut = true};
  });
  bool called = false;
  {
    QObject owner;
    fetchYoutubeThumbnail(
        kId, target, &owner, [&called](bool) { called = true; }, QString::fromStdString(server.url("")));
    ASSERT_TRUE(runEventsUntil([&] { return server.requestCount(kPath) == 1; }, 30));
  }  // waits for the transfer to stop
  // Events run once more after the owner is gone, so a late callback would show up here.
  runEventsUntil([] { return false; }, 1);
  EXPECT_FALSE(called);
  EXPECT_FALSE(QFile::exists(target));
}

}  // namespace
