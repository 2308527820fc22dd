/*
 * Exercises the models page and the first-run guide against a catalogue whose three files come
 * from a local HTTP server, with settings and services over a temporary data directory. A handler
 * on the morvelin/video channel answers the device query from a Device value, or with
 * not-implemented when none is set. Each test pushes pages onto a navigator, clicks buttons found
 * by their visible text, and waits on card states, settings or toasts. TearDown closes the window
 * before registering the native media plugin again.
 */
#include "core/ui/models_page.h"

#include "core/app_services.h"
#include "core/app_settings.h"
#include "core/method_channel.h"
#include "core/ui/circle_button.h"
#include "core/ui/download_bar.h"
#include "core/ui/model_card.h"
#include "core/ui/onboarding_page.h"
#include "core/ui/overlay.h"
#include "core/ui/toast.h"
#include "local_http_server.h"
#include "media/morvelin_native_plugin.h"
#include "ui_test.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace vexila {
namespace {

// What the stand-in media engine says about the machine; none: it cannot tell.
struct Device {
  // Total memory in bytes; the guide shows 8 × 1024³ as 8 GB.
  qint64 totalRam;
  // Together with metered, selects the network sentence: offline, mobile data, or Wi-Fi.
  bool online;
  bool metered;
};

// The models page and the first-run guide over a catalogue served by a local HTTP server, with
// a stand-in media engine that only answers "device".
class ModelsPageTest : public UiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data.isValid());
    appSettings = std::make_unique<AppSettings>(data.path());
    server.serveFile("/vad.bin", vadBytes);
    server.serveFile("/small.bin", smallBytes);
    server.serveFile("/base.bin", baseBytes);
    ModelCatalogue catalogue;
    catalogue.voiceActivity = entry("ggml-silero.bin", "/vad.bin", vadBytes, "");
    catalogue.models = {entry("ggml-small-q5_1.bin", "/small.bin", smallBytes, "Chính xác hơn"),
                        entry("ggml-base-q5_1.bin", "/base.bin", baseBytes, "Nhanh, nhẹ")};
    services = std::make_unique<AppServices>(data.path(), *appSettings, catalogue);
    // Every test starts with no device facts; tests that need them call setDevice again.
    setDevice(std::nullopt);
  }

  void TearDown() override {
    window.reset();
    // The other tests of the program find the real media engine again.
    media::registerMorvelinNativePlugin();
  }

  // Builds a catalogue entry whose SHA-256 hex and size are those of the served bytes; the small
  // file gets the label Chuẩn and every other file Nhẹ. All three sizes are below one megabyte
  // (300000 bytes is about 0.29 MB), which is why the page texts read 0 MB.
  ModelInfo entry(const QString &file, const std::string &path, const std::string &bytes, const QString &note) {
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256);
    return {file,
            file == "ggml-small-q5_1.bin" ? "Chuẩn" : "Nhẹ",
            QString::fromStdString(server.url(path)),
            QString::fromLatin1(digest.toHex()),
            qint64(bytes.size()),
            note};
  }

  // Replaces the handler on the channel; the device is captured by value, so the facts answered
  // are those passed in the latest call.
  static void setDevice(std::optional<Device> device) {
    MethodChannel("morvelin/video", MethodChannel::Side::Platform)
        .setMethodCallHandler([device](const MethodCall &call, ReplySink reply) {
          // Any method other than device, or an unset device, gets not-implemented, which the page
          // treats as unknown device facts.
          if (call.method != "device" || !device) return reply(MethodReply::notImplemented());
          reply(MethodReply::value(
              {{"totalRam", device->totalRam}, {"online", device->online}, {"metered", device->metered}}));
        });
  }

  // Matches exact visible text and returns null when nothing matches, so tests assert or wait on
  // it before clicking.
  QPushButton *button(QWidget *root, const QString &text) {
    for (QPushButton *candidate : root->findChildren<QPushButton *>())
      if (candidate->text() == text && candidate->isVisible()) return candidate;
    return nullptr;
  }

  QTemporaryDir data;
  LocalHttpServer server;
  const std::string vadBytes = std::string(2000, 'v');
  const std::string smallBytes = std::string(300000, 's');
  const std::string baseBytes = std::string(200000, 'b');
  std::unique_ptr<AppSettings> appSettings;
  std::unique_ptr<AppServices> services;
};

TEST_F(ModelsPageTest, FirstSetupClosesItselfWhenTheDownloadCompletes) {
  Navigator *navigator = openWindow({1280, 820});
  // A page underneath gives the first-setup page somewhere to return to when it closes itself.
  navigator->push(new Page("Dự án"));
  auto *page = new ModelsPage(*services, ModelsPage::Mode::firstSetup);
  navigator->push(page);
  settle();
  ASSERT_EQ(page->cards().size(), 2);
  // Device facts unknown: the small model is recommended, offered with the filled button.
  QPushButton *download = button(page->cards().first(), "Tải về · 0 MB");
  ASSERT_TRUE(download);
  // The QPointer turns null once the page is deleted, which marks the end of setup.
  QPointer<ModelsPage> watched(page);
  download->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 20000));
  EXPECT_EQ(appSettings->model(), "ggml-small-q5_1.bin");
  EXPECT_TRUE(services->models().preferred().has_value());
}

TEST_F(ModelsPageTest, ADownloadShowsItsProgressAndAFailureOffersToResume) {
  // The base model's server sends part of the file and then stalls.
  server.route("/base.bin", [this](const HttpRequest &) {
    HttpReply reply;
    reply.body = baseBytes;
    reply.cutAfter = baseBytes.size() / 2;
    reply.stallAtCut = true;
    return reply;
  });
  Navigator *navigator = openWindow({1280, 820});
  auto *page = new ModelsPage(*services, ModelsPage::Mode::normal);
  navigator->push(page);
  settle();
  ModelCard *base = page->cards().at(1);
  services->downloads().start(base->model());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return base->findChild<DownloadBar *>() && base->findChild<DownloadBar *>()->fraction() >= 0.5; }, 20000));
  EXPECT_EQ(base->state(), ModelState::downloading);
  // Half of 200000 bytes is 50%, and both byte counts are under one megabyte, so they show as 0/0.
  EXPECT_EQ(base->findChild<DownloadBar *>()->text(), "Đang tải 50% · 0/0 MB");
  base->findChild<DownloadBar *>()->stopButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return base->state() == ModelState::absent; }, 20000));
  EXPECT_TRUE(QFile::exists(services->models().partPath(base->model())));
  // A stopped download keeps its part file and is offered again.
  EXPECT_TRUE(QTest::qWaitFor([&] { return button(base, "Tải về · 0 MB") || button(base, "Tải tiếp · 0 MB"); }));
}

TEST_F(ModelsPageTest, DeletingTheModelInUseTellsWhenItIsTheOnlyOne) {
  // Fills both model files so neither card needs a download before the delete.
  for (const ModelInfo &model : services->models().catalogue().models) {
    QFile file(services->models().path(model));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(model.sizeBytes, 'm'));  // a model counts as present at its full size
  }
  appSettings->setModel("ggml-small-q5_1.bin");
  Navigator *navigator = openWindow({1280, 820});
  auto *page = new ModelsPage(*services, ModelsPage::Mode::normal);
  navigator->push(page);
  settle();
  ModelCard *small = page->cards().at(0);
  ModelCard *base = page->cards().at(1);
  EXPECT_EQ(small->state(), ModelState::inUse);
  EXPECT_EQ(base->state(), ModelState::present);
  ASSERT_TRUE(button(small, "Xóa"));
  button(small, "Xóa")->click();
  settle();
  Overlay *dialog = openOverlay(page);
  ASSERT_TRUE(dialog);
  QStringList texts;
  for (QLabel *label : dialog->findChildren<QLabel *>()) texts << label->text();
  // The dialog names the model by its label and gives the freed size, again 0 MB for 300000 bytes.
  EXPECT_EQ(texts, QStringList({"Xóa Chuẩn?", "Giải phóng 0 MB. Có thể tải lại bất cứ lúc nào."}));
  button(dialog, "Xóa")->click();
  settle();
  // The next present model takes over.
  EXPECT_EQ(base->state(), ModelState::inUse);
  // With the small model gone, base is the only model present, so its deletion text carries the
  // only-one wording.
  EXPECT_EQ(deleteModelText(base->model(), true),
            "Đây là model duy nhất. Muốn tạo phụ đề mới sẽ phải tải lại (0 MB). Dự án đã làm không bị ảnh hưởng.");
}

TEST_F(ModelsPageTest, TheGuideSaysWhatTheNetworkAllows) {
  struct Case {
    std::optional<Device> device;
    QString memory;
    QString network;
  };
  const qint64 gib = 1024LL * 1024 * 1024;
  const Case cases[] = {
      {std::nullopt, "Chọn theo cấu hình phổ biến.", "Nên tải bằng Wi-Fi."},
      {Device{8 * gib, false, false}, "Máy có RAM 8 GB.", "Chưa có mạng. Bật Wi-Fi để tải model."},
      {Device{8 * gib, true, true}, "Máy có RAM 8 GB.", "Đang dùng dữ liệu di động. Nên chờ có Wi-Fi."},
      {Device{4 * gib, true, false}, "Máy có RAM 4 GB.", "Đang có Wi-Fi, tải được ngay."},
  };
  for (const Case &c : cases) {
    // Each case installs its handler before building a fresh window and guide, so the guide
    // queries the new facts.
    setDevice(c.device);
    Navigator *navigator = openWindow({1280, 820});
    navigator->push(new Page("Dự án"));
    auto *guide = new OnboardingPage(*services);
    navigator->push(guide);
    settle();
    // The arrows turn the pages from where the keys go once the guide is up.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    // Two Right presses from the first page land on index 2, where the suggestions are shown.
    EXPECT_EQ(guide->currentPage(), 2);
    const QStringList texts = guide->suggestionTexts();
    // Index 3 holds the memory sentence and index 4 the network sentence; value() gives an empty
    // string rather than failing if the list is short.
    EXPECT_EQ(texts.value(3), c.memory);
    EXPECT_EQ(texts.value(4), c.network);
    if (!c.device) {
      EXPECT_EQ(texts.value(0), "Gợi ý: Chuẩn");
    }
  }
}

TEST_F(ModelsPageTest, TheGuideStaysWhenOfflineOrWhenTheUserWaitsForWiFi) {
  const qint64 gib = 1024LL * 1024 * 1024;
  // Offline with 8 GB: skipping to the suggestions and pressing the main button only raises a
  // toast.
  setDevice(Device{8 * gib, false, false});
  Navigator *navigator = openWindow({1280, 820});
  navigator->push(new Page("Dự án"));
  auto *guide = new OnboardingPage(*services);
  navigator->push(guide);
  settle();
  guide->skipButton()->click();
  guide->mainButton()->click();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return window->findChild<Toaster *>() && !window->findChild<Toaster *>()->message().isEmpty(); }, 5000));
  EXPECT_EQ(window->findChild<Toaster *>()->message(), "Chưa có kết nối mạng. Bật Wi-Fi rồi thử lại.");
  EXPECT_EQ(navigator->current(), guide);

  // Now online but metered: the main button asks first, and Để sau closes that question without
  // leaving page 2 or marking onboarding done.
  setDevice(Device{8 * gib, true, true});
  guide->mainButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return openOverlay(guide) != nullptr; }, 5000));
  settle();
  button(openOverlay(guide), "Để sau")->click();
  settle();
  EXPECT_EQ(navigator->current(), guide);
  EXPECT_EQ(guide->currentPage(), 2);
  EXPECT_FALSE(appSettings->onboarded());

  // Only the guide's own later button records onboarding and leaves the guide.
  guide->laterButton()->click();
  settle();
  EXPECT_TRUE(appSettings->onboarded());
  EXPECT_NE(navigator->current(), guide);
}

}  // namespace
}  // namespace vexila
