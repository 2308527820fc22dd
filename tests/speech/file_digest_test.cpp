/*
 * Tests fileSha256Hex against the fixture's whole-buffer hash, and its empty result for a missing
 * file or a stop request.
 */
#include "speech/file_digest.h"

#include "download_fixture.h"

using namespace vexila;

namespace {

TEST(FileDigest, MatchesAnIndependentSha256AcrossBlockBoundaries) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/f.bin";
  // The sizes sit on both sides of 1 MiB multiples, and each size seeds its own content.
  const struct { size_t size; } cases[] = {{0}, {1}, {(1u << 20) - 1}, {1u << 20}, {(3u << 20) + 17}};
  for (const auto &c : cases) {
    const std::string bytes = patternBytes(c.size, unsigned(c.size));
    writeFile(path, bytes);
    EXPECT_EQ(fileSha256Hex(path), sha256Hex(bytes)) << c.size << " bytes";
  }
  writeFile(path, "");
  // A fixed constant, so the empty case does not rest only on sha256Hex.
  EXPECT_EQ(fileSha256Hex(path), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(FileDigest, GivesNothingForAMissingFileOrWhenStopped) {
  QTemporaryDir dir;
  EXPECT_EQ(fileSha256Hex(dir.path() + "/missing.bin"), std::nullopt);
  writeFile(dir.path() + "/f.bin", "abc");
  // A stop callback that answers true at once gives no digest, even for a readable file.
  EXPECT_EQ(fileSha256Hex(dir.path() + "/f.bin", [] { return true; }), std::nullopt);
}

}  // namespace
