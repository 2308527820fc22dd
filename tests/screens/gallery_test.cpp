#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char *const kGallery = VEXILA_BINARY_DIR "/bin/vexila-screens";

// Distinct colours on a coarse grid: a blank or single-colour image has one.
int coloursIn(const QImage &image) {
  QSet<QRgb> seen;
  for (int y = 0; y < image.height(); y += 7)
    for (int x = 0; x < image.width(); x += 7) seen.insert(image.pixel(x, y));
  return static_cast<int>(seen.size());
}

QStringList galleryNames() {
  QProcess list;
  list.start(kGallery, {"--list"});
  EXPECT_TRUE(list.waitForFinished(60000));
  return QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Renders every screen of the gallery as a person would ask for it, and reads back every
// image it promised. The program also fails (status 3) when a control that Tab reaches has
// no name for assistive technology; its error output lists them.
TEST(GalleryTest, WritesEveryScreenInBothThemesAndWidthsWithNamedControls) {
  const QStringList names = galleryNames();
  for (const char *first : {"widgets", "panel-side", "dialog", "toast", "licences"})
    EXPECT_TRUE(names.contains(first)) << first;

  QTemporaryDir out;
  QProcess gallery;
  gallery.start(kGallery, {out.path()});
  ASSERT_TRUE(gallery.waitForFinished(-1));
  const std::string errors = gallery.readAllStandardError().toStdString();
  ASSERT_EQ(gallery.exitStatus(), QProcess::NormalExit) << "the gallery crashed (signal " << gallery.exitCode() << ")\n"
                                                        << errors;
  ASSERT_EQ(gallery.exitCode(), 0) << errors;

  const std::pair<const char *, QSize> widths[] = {{"wide", QSize(1280, 820)}, {"narrow", QSize(800, 900)}};
  for (const QString &name : names)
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
