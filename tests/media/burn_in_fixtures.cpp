/*
 * Implements the burn-in helpers by running the ffmpeg and ffprobe tools through QProcess and
 * reading what they print. clip builds a source once under the build folder and reuses it after
 * that. probeVideo and audioDuration parse ffprobe's JSON output. frame and monoSamples decode
 * through ffmpeg writing to its standard output. topLevelBoxes reads the MP4 box headers straight
 * from the file. A failing tool only records a non-fatal gtest failure, so the helper still
 * returns whatever output it received.
 */
#include "burn_in_fixtures.h"

#include "media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace burnin_test {

QByteArray runTool(const QString &program, const QStringList &arguments) {
  QProcess process;
  // Quiet flags go in front of every call, so standard error holds only real errors, which are
  // printed when the exit code is not zero.
  process.start(program, QStringList{"-hide_banner", "-v", "error"} + arguments);
  // The tool is given up to 120000 ms, that is two minutes, to finish.
  EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << " " << arguments.join(' ').toStdString() << "\n"
                                   << process.readAllStandardError().toStdString();
  return process.readAllStandardOutput();
}

std::string clip(const QString &name, const QStringList &arguments) {
  const QString folder = QString(VEXILA_BINARY_DIR) + "/test-media";
  const QString path = folder + "/" + name;
  // The cache is keyed only by name: the arguments are not compared, so a clip made with different
  // arguments needs a new name.
  if (QFileInfo::exists(path)) return path.toStdString();
  QDir().mkpath(folder);
  // Test programs run in parallel: each makes its own temporary, keeping the extension.
  const QString partial = folder + QString("/tmp-%1-").arg(::getpid()) + name;
  std::vector<std::string> all;
  for (const QString &argument : arguments) all.push_back(argument.toStdString());
  all.push_back(partial.toStdString());
  // The output path goes last, after all the caller's arguments.
  fixtures::runFfmpeg(all);
  // Only a finished file is moved to `path`, so the exists check above never takes a half-written
  // clip for a finished one.
  QFile::rename(partial, path);
  return path.toStdString();
}

std::string cuePicture(const QString &folder, const QString &name, QSize size, QRect rect, QColor color) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  // QRect bounds are inclusive: QRect(0, 0, 320, 120) has bottom() 119, so rows 0 to 119 are
  // filled.
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) image.setPixelColor(x, y, color);
  const QString path = folder + "/" + name;
  EXPECT_TRUE(image.save(path, "PNG"));
  return path.toStdString();
}

VideoFacts probeVideo(const std::string &path) {
  const QByteArray out = runTool("ffprobe", {"-select_streams", "v:0", "-count_frames", "-show_entries",
                                             "stream=width,height,nb_read_frames,r_frame_rate,duration", "-of", "json",
                                             QString::fromStdString(path)});
  // at(0) throws when the file has no video stream.
  const auto stream = nlohmann::json::parse(out.toStdString())["streams"].at(0);
  VideoFacts facts;
  facts.width = stream["width"];
  facts.height = stream["height"];
  // -count_frames makes ffprobe decode every frame. nb_read_frames and duration come back as JSON
  // strings, which is why they go through stoll and stod.
  facts.frames = std::stoll(stream["nb_read_frames"].get<std::string>());
  facts.frameRate = stream["r_frame_rate"];
  facts.durationSeconds = std::stod(stream["duration"].get<std::string>());
  return facts;
}

double audioDuration(const std::string &path) {
  const QByteArray out = runTool("ffprobe", {"-select_streams", "a:0", "-show_entries", "stream=duration", "-of",
                                             "json", QString::fromStdString(path)});
  const auto streams = nlohmann::json::parse(out.toStdString())["streams"];
  // With no audio stream the list is empty and -1 is returned.
  if (streams.empty()) return -1;
  return std::stod(streams[0]["duration"].get<std::string>());
}

QImage frame(const std::string &path, int index) {
  // The comma is escaped so the filter parser does not split the expression. select=eq(n,index)
  // passes only the frame with that number.
  const QString filter = QString("select=eq(n\\,%1)").arg(index);
  const QByteArray png = runTool("ffmpeg", {"-i", QString::fromStdString(path), "-vf", filter, "-frames:v", "1", "-f",
                                            "image2pipe", "-c:v", "png", "-"});
  return QImage::fromData(png, "PNG");
}

std::vector<float> monoSamples(const std::string &path) {
  const QByteArray out =
      runTool("ffmpeg", {"-i", QString::fromStdString(path), "-vn", "-ac", "1", "-ar", "48000", "-f", "f32le", "-"});
  // Integer division drops any trailing bytes that do not make a whole float.
  std::vector<float> samples(out.size() / sizeof(float));
  std::memcpy(samples.data(), out.constData(), samples.size() * sizeof(float));
  return samples;
}

std::vector<std::string> topLevelBoxes(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> boxes;
  for (;;) {
    unsigned char header[8];
    if (!file.read(reinterpret_cast<char *>(header), 8)) break;
    // Each box begins with a 32-bit big-endian size, followed by a four-byte type that becomes the
    // box name.
    std::uint64_t size = (std::uint64_t(header[0]) << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
    boxes.emplace_back(reinterpret_cast<char *>(header + 4), 4);
    std::uint64_t headerSize = 8;
    // A size of 1 means a 64-bit size follows the type, which makes the header 16 bytes long.
    if (size == 1) {
      unsigned char large[8];
      if (!file.read(reinterpret_cast<char *>(large), 8)) break;
      size = 0;
      for (unsigned char byte : large) size = (size << 8) | byte;
      headerSize = 16;
    }
    // A size smaller than its header, including 0 for a box that runs to the end of the file, ends
    // the walk instead of seeking backwards or looping.
    if (size < headerSize) break;
    file.seekg(std::streamoff(size - headerSize), std::ios::cur);
  }
  return boxes;
}

QString scratchFolder() {
  const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("burn_in-") + test->test_suite_name() + "-" + test->name();
  // Names of parameterized tests contain '/', which would otherwise create nested folders.
  std::replace(name.begin(), name.end(), '/', '-');
  return QString::fromStdString(fixtures::scratchDir(name));
}

}  // namespace burnin_test
