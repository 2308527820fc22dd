/*
 * Feeds deliberately damaged copies of a valid model file to the parser and checks that each is
 * refused with a ModelError naming the reason. map_file walks the intact file once to find the
 * vocabulary count, the first token entry and the start of every tensor record. Each table case
 * uses those offsets to corrupt one field, or to cut or extend the file. Every case runs twice,
 * first without and then with a thread pool checking values. Separate tests load each fixture
 * model and confirm that a load failure comes back as JSON through the C interface.
 */
#include "model_file.h"

#include "engine_fixtures.h"
#include "morvelin_whisper.h"
#include "thread_pool.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace engine_test;

namespace {

// Byte offsets of the parts of a real model file, found by walking it.
struct FileMap {
  size_t vocab_count_at = 0;    // the vocabulary's entry count
  size_t first_token_at = 0;    // the first entry's length field
  std::vector<size_t> records;  // start of every tensor record
};

// Reads in native byte order through memcpy, so unaligned offsets are fine.
int32_t get_i32(const std::vector<uint8_t> &b, size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

void put_i32(std::vector<uint8_t> &b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A record holds three i32 (dimension count, name length, type id), then one i32 per dimension,
// the name, then the data. Type ids 0 and 1 cost 4 and 2 bytes per element; every other id is
// priced per 32-element block. Example: type 0, dimensions 64 and 3, a 10-byte name: 12 + 8 + 10 +
// 192 * 4 = 798 bytes.
size_t record_bytes(const std::vector<uint8_t> &b, size_t at) {
  const int32_t n_dims = get_i32(b, at), name_len = get_i32(b, at + 4), type = get_i32(b, at + 8);
  int64_t elements = 1;
  for (int i = 0; i < n_dims; ++i) elements *= get_i32(b, at + 12 + 4 * i);
  const int64_t per_block = type == 0 ? 4 : type == 1 ? 2 : type == 6 ? 22 : type == 7 ? 24 : 34;
  const int64_t block = type <= 1 ? 1 : 32;
  return static_cast<size_t>(12 + 4 * n_dims + name_len + elements / block * per_block);
}

// The lead is 56 bytes, followed by the value at offset 48 times 201 four-byte values; a value of
// 2 would put the vocabulary count at 56 + 1608 = 1664.
FileMap map_file(const std::vector<uint8_t> &b) {
  FileMap m;
  const int32_t n_mel = get_i32(b, 48);
  m.vocab_count_at = 56 + static_cast<size_t>(n_mel) * 201 * 4;
  m.first_token_at = m.vocab_count_at + 4;
  size_t at = m.first_token_at;
  // Each vocabulary entry is a 4-byte length followed by that many bytes.
  for (int32_t i = 0; i < get_i32(b, m.vocab_count_at); ++i) at += 4 + static_cast<size_t>(get_i32(b, at));
  // Records follow back to back up to the end; this walk assumes the file is intact.
  while (at < b.size()) {
    m.records.push_back(at);
    at += record_bytes(b, at);
  }
  return m;
}

// Where the data of the first tensor record of that type id starts.
size_t first_data_of_type(const std::vector<uint8_t> &b, const FileMap &m, int32_t type) {
  for (const size_t at : m.records) {
    // Skips the record header, the dimension list and the name.
    if (get_i32(b, at + 8) == type) return at + 12 + 4 * static_cast<size_t>(get_i32(b, at)) + get_i32(b, at + 4);
  }
  throw std::logic_error("no tensor of that type");
}

// Where the last block of the largest tensor record of that type id starts: far past the first
// slice the loader checks on its own.
size_t last_block_of_largest(const std::vector<uint8_t> &b, const FileMap &m, int32_t type) {
  // Zero means none found; no record can start at offset 0 because the file opens with its header.
  size_t largest = 0;
  for (const size_t at : m.records)
    if (get_i32(b, at + 8) == type && (!largest || record_bytes(b, at) > record_bytes(b, largest))) largest = at;
  if (!largest) throw std::logic_error("no tensor of that type");
  // Steps back one 24-byte block from the record's end, the block size record_bytes uses for type
  // id 7.
  return largest + record_bytes(b, largest) - 24;
}

void put_u16(std::vector<uint8_t> &b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

// Read once and cached; each case damages its own copy.
const std::vector<uint8_t> &valid_file() {
  static const std::vector<uint8_t> bytes = read_bytes(model_path("tiny-random-q5_1.bin"));
  return bytes;
}

struct HostileCase {
  const char *name;
  // Receives the map of the intact file, so offsets stay valid even after the damage resizes the
  // buffer.
  std::function<void(std::vector<uint8_t> &, const FileMap &)> damage;
  const char *reason;  // part of the error text
};

// Each entry changes one thing, and reason is a fragment that must appear in the error text.
const HostileCase kCases[] = {
    {"bad magic", [](auto &b, auto &) { b[0] = 'X'; }, "magic"},
    {"cut inside the header", [](auto &b, auto &) { b.resize(30); }, "file ends"},
    {"n_mels 90", [](auto &b, auto &) { put_i32(b, 40, 90); }, "n_mels"},
    {"n_vocab too small for the special tokens", [](auto &b, auto &) { put_i32(b, 4, 50300); }, "n_vocab"},
    {"negative width", [](auto &b, auto &) { put_i32(b, 12, -64); }, "not positive"},
    {"heads do not divide the width", [](auto &b, auto &) { put_i32(b, 16, 3); }, "head"},
    {"quantised ftype without quantisation version", [](auto &b, auto &) { put_i32(b, 44, 9); }, "version"},
    {"unknown ftype", [](auto &b, auto &) { put_i32(b, 44, 2015); }, "ftype"},
    {"filter block of another size", [](auto &b, auto &) { put_i32(b, 52, 200); }, "mel filter"},
    {"vocabulary larger than n_vocab", [](auto &b, const FileMap &m) { put_i32(b, m.vocab_count_at, 60000); },
     "vocabulary"},
    {"vocabulary too small", [](auto &b, const FileMap &m) { put_i32(b, m.vocab_count_at, 12); }, "vocabulary"},
    {"token longer than any real one", [](auto &b, const FileMap &m) { put_i32(b, m.first_token_at, 5000); },
     "too long"},
    {"token length past the end", [](auto &b, const FileMap &m) { put_i32(b, m.first_token_at, -7); }, "too long"},
    {"five dimensions", [](auto &b, const FileMap &m) { put_i32(b, m.records[3], 5); }, "dimensions"},
    {"zero dimensions", [](auto &b, const FileMap &m) { put_i32(b, m.records[3], 0); }, "dimensions"},
    {"negative dimension", [](auto &b, const FileMap &m) { put_i32(b, m.records[3] + 12, -64); }, "not positive"},
    {"zero dimension", [](auto &b, const FileMap &m) { put_i32(b, m.records[3] + 12, 0); }, "not positive"},
    {"dimensions whose product overflows",
     [](auto &b, const FileMap &m) {
       put_i32(b, m.records[0], 3);  // positional embedding as [big, big, big]
       // Three dimensions of 0x7fffffff, whose product is far beyond what 64 bits hold.
       for (int i = 0; i < 3; ++i) put_i32(b, m.records[0] + 12 + 4 * i, 0x7fffffff);
     },
     "too large"},
    {"shape that runs past the end of the file",
     [](auto &b, const FileMap &m) { put_i32(b, m.records.back() + 12, 1 << 20); }, "shape"},
    {"name length huge", [](auto &b, const FileMap &m) { put_i32(b, m.records[2] + 4, 1 << 30); }, "name length"},
    {"name length negative", [](auto &b, const FileMap &m) { put_i32(b, m.records[2] + 4, -1); }, "name length"},
    {"unknown tensor name",
     [](auto &b, const FileMap &m) { b[m.records[1] + 12 + 4 * get_i32(b, m.records[1])] = 'X'; }, "unknown tensor"},
    {"unsupported tensor type", [](auto &b, const FileMap &m) { put_i32(b, m.records[5] + 8, 12); }, "type"},
    {"matrix stored in another type", [](auto &b, const FileMap &m) { put_i32(b, m.records[5] + 8, 8); }, "has type"},
    {"duplicate tensor",
     [](auto &b, const FileMap &m) {
       // Appends a byte copy of the first record, so that tensor appears twice.
       const size_t n = record_bytes(b, m.records[0]);
       std::vector<uint8_t> copy(b.begin() + m.records[0], b.begin() + m.records[0] + n);
       b.insert(b.end(), copy.begin(), copy.end());
     },
     "twice"},
    {"missing tensor", [](auto &b, const FileMap &m) { b.resize(m.records.back()); }, "missing"},
    {"infinite mel filter", [](auto &b, auto &) { put_i32(b, 56 + 4 * 7, 0x7f800000); }, "mel filters"},
    {"infinite f32 weight", [](auto &b, const FileMap &m) { put_i32(b, first_data_of_type(b, m, 0) + 8, 0x7f800000); },
     "not finite"},
    {"NaN f32 weight", [](auto &b, const FileMap &m) { put_i32(b, first_data_of_type(b, m, 0), -1); }, "not finite"},
    {"infinite f16 weight", [](auto &b, const FileMap &m) { put_u16(b, first_data_of_type(b, m, 1) + 6, 0xfc00); },
     "not finite"},
    {"NaN scale of a quantised block",
     [](auto &b, const FileMap &m) { put_u16(b, first_data_of_type(b, m, 7) + 24 * 3, 0x7e00); }, "not finite"},
    {"infinite minimum of a quantised block",
     [](auto &b, const FileMap &m) { put_u16(b, first_data_of_type(b, m, 7) + 24 * 5 + 2, 0x7c00); }, "not finite"},
    {"NaN scale in the last block of the largest matrix",
     [](auto &b, const FileMap &m) { put_u16(b, last_block_of_largest(b, m, 7), 0x7e01); }, "not finite"},
    {"cut inside the last tensor's data", [](auto &b, auto &) { b.pop_back(); }, "file ends"},
    {"cut inside a record header", [](auto &b, const FileMap &m) { b.resize(m.records.back() + 6); }, "file ends"},
    {"trailing bytes after the last tensor",
     [](auto &b, auto &) {
       // Five bytes past the last record.
       b.insert(b.end(), {1, 2, 3, 4, 5});
     },
     "file ends"},
};

class HostileModel : public ::testing::TestWithParam<HostileCase> {};

// Alone and with the values checked on a thread pool, as the engine loads.
TEST_P(HostileModel, IsRejectedWithAReason) {
  std::vector<uint8_t> bytes = valid_file();
  // map_file runs on the unmodified file, so the offsets are the ones the damage was written
  // against.
  GetParam().damage(bytes, map_file(valid_file()));
  mvw::ThreadPool pool(3);
  // A null checker first, then the pool; both paths must refuse with the same reason.
  for (mvw::ThreadPool *checker : {static_cast<mvw::ThreadPool *>(nullptr), &pool}) {
    try {
      // Empty options and a fresh cancel flag.
      mvw::parse_model(bytes.data(), bytes.size(), {}, mvw::CancelFlag(), checker);
      FAIL() << "accepted: " << GetParam().name;
    } catch (const mvw::ModelError &e) {
      EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos)
          << GetParam().name << ": " << e.what();
    }
  }
}

// Parameter names may hold only letters, digits and underscores, so every other character becomes
// an underscore.
INSTANTIATE_TEST_SUITE_P(Table, HostileModel, ::testing::ValuesIn(kCases), [](const auto &test) {
  std::string n = test.param.name;
  for (char &c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

}  // namespace

// Every fixture shares these sizes, and token_embedding's row count must equal n_vocab from the
// header.
TEST(ModelFile, ReadsEveryFixtureModel) {
  for (const char *file :
       {"tiny-random-f32.bin", "tiny-random-f16.bin", "tiny-random-q5_1.bin", "tiny-random-v3-q5_0.bin"}) {
    SCOPED_TRACE(file);
    const auto model = mvw::load_model(model_path(file));
    EXPECT_EQ(model->hp.n_audio_state, 64);
    EXPECT_EQ(model->encoder.size(), 2u);
    EXPECT_EQ(model->decoder.size(), 3u);
    EXPECT_EQ(model->vocab.size(), 50257u);
    EXPECT_EQ(model->token_embedding.rows, model->hp.n_vocab);
  }
}

TEST(ModelFile, LoadFailureIsReportedThroughTheCInterface) {
  const float samples[16000] = {};
  // A missing path and a file that is not a loadable model must both fail.
  for (const std::string &path : {std::string("/nonexistent/model.bin"), model_path("ggml-silero-v6.2.0.bin")}) {
    // Returns an allocated JSON string even when loading fails.
    char *out = mv_transcribe(path.c_str(), samples, 16000, "vi", 1, 0, "", nullptr, nullptr, 0);
    ASSERT_NE(out, nullptr);
    const auto j = nlohmann::json::parse(out);
    // Freed right after parsing so a failing assertion below does not leak it.
    mv_free(out);
    ASSERT_TRUE(j.contains("error")) << j.dump();
    EXPECT_NE(j["error"].get<std::string>().find("cannot load model"), std::string::npos) << j.dump();
  }
}
