/*
 * Tests the built-in model catalogue: its four recognition models in fallback order with their
 * sizes, digests, notes and download addresses, and the separate voice-activity model. It also
 * covers address building from given sources, lookup by file, the memory-based recommendation, the
 * memory label shown to users and the list of retired files.
 */
#include "speech/model_catalogue.h"

#include <gtest/gtest.h>

using namespace vexila;

namespace {

constexpr qint64 kGiB = 1073741824;

// Truncates toward zero, so fractional amounts map to whole bytes.
qint64 gib(double amount) { return qint64(amount * double(kGiB)); }

TEST(ModelCatalogue, ListsTheRecognitionModelsInFallbackOrderWithTheirFacts) {
  const ModelCatalogue catalogue = modelCatalogue();
  // The order is the fallback order, small first.
  ASSERT_EQ(catalogue.models.size(), 4);
  const ModelInfo &small = catalogue.models[0];
  EXPECT_EQ(small.file, "ggml-small-q5_1.bin");
  EXPECT_EQ(small.label, "Chuẩn");
  EXPECT_EQ(small.sizeBytes, 190085487);
  EXPECT_EQ(small.note, "Chính xác hơn · máy tầm trung trở lên");
  EXPECT_EQ(small.sha256, "ae85e4a935d7a567bd102fe55afc16bb595bdb618e11b2fc7591bc08120411bb");
  EXPECT_EQ(small.url, "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-small-q5_1.bin");
  EXPECT_EQ(catalogue.models[1].file, "ggml-base-q5_1.bin");
  EXPECT_EQ(catalogue.models[2].file, "ggml-large-v3-turbo-q5_0.bin");
  EXPECT_EQ(catalogue.models[3].file, "ggml-large-v3-q5_0.bin");
  EXPECT_EQ(catalogue.models[3].label, "Chính xác cao (Large-v3)");
  EXPECT_EQ(catalogue.models[3].sizeBytes, 1081140203);

  const ModelInfo &vad = catalogue.voiceActivity;
  EXPECT_EQ(vad.file, "ggml-silero-v6.2.0.bin");
  EXPECT_EQ(vad.label, "VAD (Silero)");
  EXPECT_EQ(vad.sizeBytes, 885098);
  EXPECT_TRUE(vad.note.isEmpty());
  EXPECT_EQ(vad.url, "https://huggingface.co/ggml-org/whisper-vad/resolve/main/ggml-silero-v6.2.0.bin");
  for (const ModelInfo &model : catalogue.models)
    EXPECT_NE(model.file, vad.file) << "the voice-activity model is never offered for recognition";
}

TEST(ModelCatalogue, TakesItsDownloadAddressesFromTheGivenSources) {
  // The first source serves the recognition models and the second the voice-activity model. Each
  // URL is the source plus the file name.
  const ModelCatalogue catalogue = modelCatalogue({"http://127.0.0.1:9/w/", "http://127.0.0.1:9/v/"});
  EXPECT_EQ(catalogue.models[1].url, "http://127.0.0.1:9/w/ggml-base-q5_1.bin");
  EXPECT_EQ(catalogue.voiceActivity.url, "http://127.0.0.1:9/v/ggml-silero-v6.2.0.bin");
  // find also covers the voice-activity model and returns a pointer into the catalogue.
  EXPECT_EQ(catalogue.find("ggml-silero-v6.2.0.bin"), &catalogue.voiceActivity);
  // A retired file is not in the catalogue.
  EXPECT_EQ(catalogue.find("ggml-phowhisper-small-q5_1.bin"), nullptr);
}

TEST(ModelCatalogue, RecommendsAModelByMemory) {
  const struct {
    double gib;
    const char *file;
  } cases[] = {
      {2.0, "ggml-base-q5_1.bin"},
      {4.0, "ggml-base-q5_1.bin"},
      {4.49, "ggml-base-q5_1.bin"},
      {4.5, "ggml-small-q5_1.bin"},
      {8.0, "ggml-small-q5_1.bin"},
      {10.49, "ggml-small-q5_1.bin"},
      {10.5, "ggml-large-v3-turbo-q5_0.bin"},
      {64.0, "ggml-large-v3-turbo-q5_0.bin"},
  };
  // The boundaries: below 4.5 GiB gives base, 4.5 up to 10.5 GiB gives small, and from 10.5 GiB on
  // gives the turbo model. large-v3 is never recommended in these cases.
  for (const auto &c : cases) EXPECT_EQ(recommendedModel(gib(c.gib)).file, c.file) << c.gib << " GiB";
}

TEST(ModelCatalogue, NamesMemoryAsUsersKnowIt) {
  const struct {
    qint64 bytes;
    const char *label;
  } cases[] = {
      {kGiB, "2 GB"},        {8 * kGiB, "8 GB"},   {gib(7.9), "8 GB"},   {gib(4.06), "6 GB"},
      {gib(4.04), "4 GB"},   {gib(2.5), "3 GB"},   {12 * kGiB, "12 GB"}, {24 * kGiB, "24 GB"},
      {gib(24.05), "24 GB"}, {gib(24.2), "25 GB"}, {25 * kGiB, "25 GB"}, {gib(31.5), "32 GB"},
  };
  // Small excesses keep a label, as 4.04 and 24.05 GiB show against 4.06 and 24.2. 1 GiB reads as
  // 2 GB.
  for (const auto &c : cases) EXPECT_EQ(ramLabel(c.bytes), c.label) << c.bytes;
}

TEST(ModelCatalogue, NamesTheRetiredModels) {
  // These are the files that removeRetiredPhoWhisper deletes.
  EXPECT_EQ(retiredModelFiles(), QStringList({"ggml-phowhisper-small-q5_0.bin", "ggml-phowhisper-small-q5_1.bin"}));
}

}  // namespace
