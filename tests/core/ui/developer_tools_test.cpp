/*
 * Tests the developer tools page over a temporary data folder. With nothing in the folder, both
 * tabs show instructions naming the folder and keep their actions disabled, and a rescan later
 * finds a video that was copied in. A placeholder model with a WAV not at 16 kHz enables Run but
 * starts nothing. With a 16 kHz WAV a run starts, locks the model box, and reports a cancelled
 * error once Cancel is pressed. Files are written before open() so the page finds them when it is
 * built.
 */
#include "core/app_services.h"
#include "core/app_settings.h"
#include "core/ui/burn_in_bench_tab.h"
#include "core/ui/developer_tools_page.h"
#include "core/ui/switch_button.h"
#include "core/ui/whisper_bench_tab.h"
#include "ui_test.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtEndian>

namespace vexila {
namespace {

// A mono 16-bit PCM WAV of `seconds` of silence at `rate`.
QByteArray wav(int rate, int seconds) {
  // Two bytes per mono 16-bit sample. For example, 44100 Hz for 1 s gives 88200 data bytes.
  const quint32 dataBytes = quint32(rate * seconds * 2);
  QByteArray bytes;
  // Each value is stored in little-endian order whatever the host's order, as WAV requires. The
  // lambda writes through its own copy of v.
  const auto u32 = [&](quint32 v) { bytes.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 4); };
  const auto u16 = [&](quint16 v) { bytes.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 2); };
  bytes.append("RIFF");
  // The RIFF size counts everything after this field: 36 header bytes plus the samples.
  u32(36 + dataBytes);
  bytes.append("WAVEfmt ");
  // A PCM fmt chunk is 16 bytes. It holds format 1 (PCM) and one channel, then the sample rate,
  // the byte rate (rate × 2), block align 2 and 16 bits per sample.
  u32(16);
  u16(1);
  u16(1);
  u32(quint32(rate));
  u32(quint32(rate * 2));
  u16(2);
  u16(16);
  bytes.append("data");
  u32(dataBytes);
  bytes.append(QByteArray(int(dataBytes), '\0'));
  return bytes;
}

class DeveloperToolsTest : public UiTest {
 protected:
  void SetUp() override {
    appSettings = std::make_unique<AppSettings>(data.path());
    // The services keep a reference to the settings, so the settings are built first. They are
    // declared before the services, so they are destroyed after them.
    services = std::make_unique<AppServices>(data.path(), *appSettings);
  }
  // The window and the page in it are destroyed here, before the fixture's services and settings.
  // Otherwise the base class's window would outlive the services the page refers to.
  void TearDown() override { window.reset(); }

  void write(const QString &name, const QByteArray &bytes) {
    QFile file(QDir(data.path()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  DeveloperToolsPage *open() {
    Navigator *navigator = openWindow({1280, 820});
    auto *page = new DeveloperToolsPage(*services);
    navigator->push(page);
    settle();
    return page;
  }

  QTemporaryDir data;
  std::unique_ptr<AppSettings> appSettings;
  std::unique_ptr<AppServices> services;
};

TEST_F(DeveloperToolsTest, AnEmptyDataFolderShowsTheInstructionsAndNothingToRun) {
  DeveloperToolsPage *page = open();
  EXPECT_TRUE(page->whisper()->instructions()->isVisible());
  EXPECT_TRUE(page->whisper()->instructions()->text().contains(data.path()));
  EXPECT_FALSE(page->whisper()->runButton()->isEnabled());
  page->tabs()->setCurrentIndex(1);
  settle();
  EXPECT_TRUE(page->burnIn()->instructions()->isVisible());
  EXPECT_FALSE(page->burnIn()->exportButton()->isEnabled());
  // Files copied in later are found by the refresh.
  write("clip_h264.mp4", "x");
  write("clip.segments.json", "[]");
  write("out_clip_h264.mp4", "x");
  page->burnIn()->rescan();
  ASSERT_EQ(page->burnIn()->videoBox()->count(), 1);
  EXPECT_EQ(page->burnIn()->videoBox()->itemText(0), "clip_h264.mp4");
  EXPECT_TRUE(page->burnIn()->exportButton()->isEnabled());
}

TEST_F(DeveloperToolsTest, AWavAtAnotherRateStartsNoRun) {
  // Placeholder bytes under a model-looking name are enough to enable Run. No silero file is
  // present, so the VAD switch is disabled and labelled with the reason.
  write("model.bin", "not a model");
  write("talk.wav", wav(44100, 1));
  DeveloperToolsPage *page = open();
  WhisperBenchTab *whisper = page->whisper();
  EXPECT_FALSE(whisper->instructions()->isVisible());
  EXPECT_EQ(whisper->vadSwitch()->text(), "VAD (thiếu file silero*.bin)");
  EXPECT_FALSE(whisper->vadSwitch()->isEnabled());
  ASSERT_TRUE(whisper->runButton()->isEnabled());
  whisper->runButton()->click();
  // At 44100 Hz the click starts no run and sets no status.
  EXPECT_FALSE(whisper->isRunning());
  EXPECT_EQ(whisper->status(), "");
}

TEST_F(DeveloperToolsTest, CancellingARunReportsIt) {
  write("model.bin", "not a model");
  // Two seconds at 16 kHz is accepted, so the click starts a run that can then be cancelled while
  // it is still going.
  write("talk.wav", wav(16000, 2));
  DeveloperToolsPage *page = open();
  WhisperBenchTab *whisper = page->whisper();
  whisper->runButton()->click();
  ASSERT_TRUE(whisper->isRunning());
  EXPECT_EQ(whisper->status(), "Đang chạy…");
  EXPECT_FALSE(whisper->modelBox()->isEnabled());
  whisper->cancelButton()->click();
  // Cancelling finishes asynchronously, so the test polls for up to 10 s before reading the error
  // status.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !whisper->isRunning(); }, 10000));
  EXPECT_EQ(whisper->status(), "Lỗi: cancelled");
  EXPECT_TRUE(whisper->runButton()->isVisible());
}

}  // namespace
}  // namespace vexila
