#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Distinct colours on a coarse grid: a blank or single-colour image has one.
int coloursIn(const QImage &image) {
  QSet<QRgb> seen;
  for (int y = 0; y < image.height(); y += 7)
    for (int x = 0; x < image.width(); x += 7) seen.insert(image.pixel(x, y));
  return static_cast<int>(seen.size());
}

TEST(GalleryTest, WritesEveryScreenInBothThemesAndWidths) {
  QTemporaryDir out;
  QProcess gallery;
  gallery.start(VEXILA_BINARY_DIR "/bin/vexila-screens", {out.path()});
  ASSERT_TRUE(gallery.waitForFinished(240000));
  ASSERT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();

  const char *names[] = {"widgets", "panel-side", "panel-bottom",          "dialog",
                         "toast",   "licences",   "licences-search-empty", "licence-detail"};
  const std::pair<const char *, QSize> widths[] = {{"wide", QSize(1280, 820)}, {"narrow", QSize(800, 900)}};
  for (const char *name : names)
    for (const char *theme : {"light", "dark"})
      for (const auto &[width, size] : widths) {
        const QString file = QDir(out.path()).filePath(QString("%1-%2-%3.png").arg(name, theme, width));
        const QImage image(file);
        ASSERT_FALSE(image.isNull()) << file.toStdString();
        EXPECT_EQ(image.size(), size) << file.toStdString();
        EXPECT_GT(coloursIn(image), 8) << file.toStdString();
      }
}

}  // namespace
