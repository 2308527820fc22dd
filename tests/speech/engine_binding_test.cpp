/*
 * Tests decodeTranscription, which turns the speech engine's JSON answer into a TranscribeResult
 * or throws. The cases pin which members are required and which may be absent or null. They also
 * cover how segment and word text are treated, how an error member maps to ModelLoadError or
 * TranscribeError, and which exceptions wrong types and malformed text raise.
 */
#include "speech/engine_binding.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace vexila;

namespace {

TEST(DecodeTranscription, ReadsMembersWithTheirRules) {
  const TranscribeResult result = decodeTranscription(R"({
    "segments": [{"startMs": 0, "endMs": 1200, "text": "  Xin chào \n"}, {"startMs": 1200, "endMs": 2000, "text": "bạn"}],
    "words": [{"s": 0, "e": 400, "t": " Xin"}, {"s": 400, "e": 1200, "t": " chào"}],
    "loadMs": 15, "runMs": 240, "lang": "vi"})");
  ASSERT_EQ(result.segments.size(), 2);
  // Segment text is trimmed of spaces and the newline, while word text below keeps its leading
  // space.
  EXPECT_EQ(result.segments[0], (Segment{0, 1200, "Xin chào", {}, std::nullopt}));
  EXPECT_EQ(result.segments[1].text, "bạn");
  ASSERT_EQ(result.words.size(), 2);
  EXPECT_EQ(result.words[0], (Segment{0, 400, " Xin", {}, std::nullopt}));
  EXPECT_EQ(result.loadMs, 15);
  EXPECT_EQ(result.runMs, 240);
  EXPECT_EQ(result.lang, "vi");
}

TEST(DecodeTranscription, AbsentOrNullOptionalMembers) {
  for (const char *json :
       {R"({"segments": [], "loadMs": 1, "runMs": 2})",
        R"({"segments": [], "words": null, "loadMs": 1, "runMs": 2, "lang": null, "error": null})"}) {
    const TranscribeResult result = decodeTranscription(json);
    EXPECT_TRUE(result.words.isEmpty()) << json;
    // An absent or null lang reads as an empty string.
    EXPECT_EQ(result.lang, "") << json;
  }
}

// A model the engine refused is told apart from other failures, and a memory shortage from a
// damaged file, by the engine's reason.
TEST(DecodeTranscription, ErrorTextBecomesTheFailure) {
  // The expected outcome: a plain TranscribeError, or a ModelLoadError that reports damage or a
  // lack of memory.
  enum class Refusal { None, Damaged, Memory };
  const struct {
    const char *error;
    Refusal refusal;
  } cases[] = {
      {"cannot load model '/m.bin': truncated file", Refusal::Damaged},
      {"cannot load model: not a ggml model file (bad magic)", Refusal::Damaged},
      {"cannot load model: tensor 'encoder.conv1.weight' holds values that are not finite", Refusal::Damaged},
      {"cannot load model: out of memory", Refusal::Memory},
      {"invalid audio buffer", Refusal::None},
      {"out of memory", Refusal::None},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.error);
    // Only an error member is given, so it alone decides the outcome.
    const std::string json = nlohmann::json{{"error", c.error}}.dump();
    try {
      decodeTranscription(json);
      // Reached only if no exception was thrown.
      FAIL();
    } catch (const ModelLoadError &e) {
      EXPECT_STREQ(e.what(), c.error);
      // outOfMemory holds only for a load failure that names memory. A bare "out of memory"
      // without the load prefix stays a TranscribeError.
      EXPECT_EQ(e.outOfMemory() ? Refusal::Memory : Refusal::Damaged, c.refusal);
    } catch (const TranscribeError &e) {
      EXPECT_STREQ(e.what(), c.error);
      EXPECT_EQ(c.refusal, Refusal::None);
    }
  }
}

TEST(DecodeTranscription, WrongTypesAndMalformedTextFail) {
  const char *typeErrors[] = {
      R"({"loadMs": 1, "runMs": 2})",
      R"({"segments": null, "loadMs": 1, "runMs": 2})",
      R"({"segments": [{"startMs": 0.5, "endMs": 1, "text": "a"}], "loadMs": 1, "runMs": 2})",
      R"({"segments": [{"startMs": 0, "endMs": 1, "text": 3}], "loadMs": 1, "runMs": 2})",
      R"({"segments": [], "words": [{"s": 0, "e": "1", "t": "a"}], "loadMs": 1, "runMs": 2})",
      R"({"segments": [], "words": {}, "loadMs": 1, "runMs": 2})",
      R"({"segments": [], "runMs": 2})",
      R"({"segments": [], "loadMs": 1, "runMs": 2, "lang": 5})",
      R"([])",
  };
  // Each of these throws JsonTypeError: missing required members, null segments, fractional or
  // string times, non-string text, an object for words, a number for lang, and a top-level array.
  for (const char *json : typeErrors) EXPECT_THROW(decodeTranscription(json), JsonTypeError) << json;
  // Truncated text lets the library's parse error through unchanged.
  EXPECT_THROW(decodeTranscription("{\"segments\": ["), nlohmann::json::parse_error);
}

}  // namespace
