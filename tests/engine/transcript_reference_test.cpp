// Greedy transcripts (temperature 0 only) against the reference engine's
// recorded transcripts: token ids, segment times and language must equal
// those of one of its three numeric variants. The random models decode on
// margins far below a last-bit difference, so this holds only while every
// activation of the quantised models is bit-exact (see
// numeric_reference_test); a case that differs is printed with its first
// divergence.
#include "decoding.h"
#include "engine_fixtures.h"
#include "model_file.h"
#include "thread_pool.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>

using namespace engine_test;

namespace {

struct SegmentKey {
  int64_t t0_ms, t1_ms;
  std::vector<int32_t> tokens;  // text and timestamp tokens
  bool operator==(const SegmentKey &) const = default;
};

struct Outcome {
  std::string language;
  std::vector<SegmentKey> segments;
};

Outcome from_reference(const nlohmann::json &j) {
  Outcome o;
  o.language = j["result"]["language"].get<std::string>();
  for (const auto &s : j["transcription"]) {
    SegmentKey k{s["offsets"]["from"].get<int64_t>(), s["offsets"]["to"].get<int64_t>(), {}};
    for (const auto &t : s["tokens"]) k.tokens.push_back(t["id"].get<int32_t>());
    o.segments.push_back(std::move(k));
  }
  return o;
}

Outcome from_engine(const mvw::Transcript &t, const mvw::Model &model) {
  const int32_t eot = model.hp.n_vocab >= 51865 ? 50257 : 50256;
  const int32_t beg = model.hp.n_vocab - 1501;
  Outcome o;
  o.language = t.language;
  for (const mvw::Segment &s : t.segments) {
    SegmentKey k{s.t0 * 10, s.t1 * 10, {}};
    for (const mvw::TokenData &td : s.tokens)
      if (td.id < eot || td.id >= beg) k.tokens.push_back(td.id);
    o.segments.push_back(std::move(k));
  }
  return o;
}

std::string describe(const SegmentKey *s) {
  if (!s) return "(none)";
  std::ostringstream out;
  out << "[" << s->t0_ms << ", " << s->t1_ms << "] ids";
  for (int32_t id : s->tokens) out << " " << id;
  return out.str();
}

std::string first_divergence(const Outcome &ref, const Outcome &mine) {
  if (ref.language != mine.language) return "language " + ref.language + " vs " + mine.language;
  for (size_t i = 0; i < std::max(ref.segments.size(), mine.segments.size()); ++i) {
    const SegmentKey *r = i < ref.segments.size() ? &ref.segments[i] : nullptr;
    const SegmentKey *m = i < mine.segments.size() ? &mine.segments[i] : nullptr;
    if (!r || !m || !(*r == *m))
      return "segment " + std::to_string(i) + ": reference " + describe(r) + " / engine " + describe(m);
  }
  return "";
}

struct Case {
  std::string base, model, clip;
  mvw::TranscribeOptions options;
};

std::vector<Case> cases_we_can_express() {
  std::vector<Case> out;
  std::ifstream in(kWhisperFixtures / "ref/transcripts/index.jsonl");
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    const auto j = nlohmann::json::parse(line);
    if (j["variant"] == "F") continue;  // splitting inside words is not an option of this engine
    Case c{j["base"], j["model"], j["clip"].get<std::string>(), {}};
    c.clip = c.clip.substr(0, c.clip.rfind('.'));
    c.options.temperature_fallback = false;
    std::istringstream args(j["whisper_cli_args"].get<std::string>());
    for (std::string a; args >> a;) {
      if (a == "-l")
        args >> c.options.language;
      else if (a == "-tr")
        c.options.translate = true;
      else if (a == "-ml")
        args >> c.options.max_len;
      else if (a == "-vm") {
        std::string vad;
        args >> vad;
        c.options.vad_model = model_path(vad);
      }
    }
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

TEST(TranscriptReference, AgreesWithTheReferenceInAtLeast95Percent) {
  const std::vector<Case> cases = cases_we_can_express();
  ASSERT_GE(cases.size(), 100u);
  mvw::ThreadPool pool(2);
  std::map<std::string, std::unique_ptr<mvw::Model>> models;
  std::map<std::string, std::vector<float>> clips;
  int agreed = 0;
  for (const Case &c : cases) {
    auto &model = models[c.model];
    if (!model) model = mvw::load_model(model_path(c.model));
    auto &clip = clips[c.clip];
    if (clip.empty()) clip = read_clip(c.clip);
    mvw::Transcriber transcriber(*model, pool);
    const Outcome mine =
        from_engine(transcriber.run(clip.data(), static_cast<int64_t>(clip.size()), c.options), *model);
    std::string divergence;
    bool match = false;
    for (const char *variant : {"exact", "noflash", "flash"}) {
      Outcome ref =
          from_reference(read_json(kWhisperFixtures / "ref/transcripts" / (c.base + "." + variant + ".json")));
      // With voice detection and no speech found, the reference names its
      // default language instead of the requested one.
      if (!c.options.vad_model.empty() && ref.segments.empty() && mine.segments.empty()) ref.language = mine.language;
      const std::string d = first_divergence(ref, mine);
      if (d.empty()) {
        match = true;
        break;
      }
      if (divergence.empty()) divergence = d;
    }
    if (match)
      ++agreed;
    else
      std::cout << "[ differs ] " << c.base << " (first divergence from exact) " << divergence << "\n";
  }
  std::cout << "[ summary ] " << agreed << " of " << cases.size() << " cases agree\n";
  EXPECT_GE(agreed * 100, static_cast<int>(cases.size()) * 95);
}

// The first 30-s window of this clip decodes to the token limit without a
// timestamp after its first; the reference then gives the next window none of
// those tokens as context (its second window is the same with the context
// switched off). Every window must equal one of the reference's variants.
TEST(TranscriptReference, WindowCutAtTheTokenLimitPassesOnOnlyItsClosedSegments) {
  const std::filesystem::path model_file = std::filesystem::path(VEXILA_REFERENCE_MODELS_DIR) / "base-random-q5_1.bin";
  if (std::string(VEXILA_REFERENCE_MODELS_DIR).empty() || !std::filesystem::exists(model_file))
    GTEST_SKIP() << "base-random-q5_1.bin not found; configure with -DVEXILA_REFERENCE_MODELS_DIR=<folder>";
  const auto model = mvw::load_model(model_file.string());
  mvw::ThreadPool pool(2);
  const std::vector<float> clip = read_clip("vi_36s");
  mvw::TranscribeOptions options;
  options.language = "vi";
  options.temperature_fallback = false;
  const Outcome mine =
      from_engine(mvw::Transcriber(*model, pool).run(clip.data(), static_cast<int64_t>(clip.size()), options), *model);
  ASSERT_GE(mine.segments.size(), 2u);
  EXPECT_EQ(mine.segments.front().tokens.size(), 220u) << "the first window no longer reaches the token limit";
  std::string divergence;
  for (const char *variant : {"flash", "noflash"}) {
    const std::string d = first_divergence(
        from_reference(read_json(kWhisperFixtures / "ref/context" / (std::string("base_nf_") + variant + ".json"))),
        mine);
    if (d.empty()) return;
    if (divergence.empty()) divergence = d;
  }
  ADD_FAILURE() << "differs from the reference (first divergence from flash): " << divergence;
}
