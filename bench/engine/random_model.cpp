/*
 * Writes a Whisper-style ggml file with random weights. The layout is a magic value, eleven header
 * integers, an all-0.01 mel filter bank, 50257 placeholder tokens, and then one record per tensor
 * in a fixed order. Writer throws on a failed open or a short write, so an error abandons the file
 * partway. Every tensor draws from one generator seeded once per process, so the first model
 * written in a process is reproducible.
 */
#include "random_model.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "quant_kernels.h"

namespace bench {

namespace {

// Owns the FILE handle and closes it on destruction, including when a write throws partway through
// the model.
class Writer {
public:
    explicit Writer(const std::string& path) : f_(std::fopen(path.c_str(), "wb")) {
        if (!f_) throw std::runtime_error("cannot write " + path);
    }
    ~Writer() {
        if (f_) std::fclose(f_);
    }
    void bytes(const void* p, size_t n) {
        if (std::fwrite(p, 1, n, f_) != n) throw std::runtime_error("write failed");
    }
    // Writes four bytes in host byte order.
    void i32(int32_t v) { bytes(&v, 4); }

private:
    std::FILE* f_;
};

// The generator is shared by all tensor calls, so the values depend on how many tensors were
// written before.
std::mt19937 rng(1234);

// One tensor record with data of the given type filled with small random values.
void tensor(Writer& w, const std::string& name, std::vector<int32_t> ne, int32_t type, float scale) {
    // The record header is the dimension count, the name length and the type, then each dimension,
    // then the name bytes, followed by the data.
    w.i32(static_cast<int32_t>(ne.size()));
    w.i32(static_cast<int32_t>(name.size()));
    w.i32(type);
    int64_t elements = 1;
    for (int32_t d : ne) {
        w.i32(d);
        elements *= d;
    }
    w.bytes(name.data(), name.size());
    std::uniform_real_distribution<float> u(-scale, scale);
    if (type == 0) {
        std::vector<float> v(static_cast<size_t>(elements));
        for (float& x : v) x = u(rng);
        w.bytes(v.data(), v.size() * 4);
    } else if (type == 1) {
        std::vector<uint16_t> v(static_cast<size_t>(elements));
        for (uint16_t& x : v) x = mvw::f32_to_f16(u(rng));
        w.bytes(v.data(), v.size() * 2);
    } else {  // q5_0: f16 scale, 4 bytes of fifth bits, 16 bytes of nibbles
        // Each block covers 32 elements in 22 bytes. For a 1280 × 1280 matrix that gives 51,200
        // blocks and 1,126,400 bytes. Elements beyond a multiple of 32 are not written.
        const int64_t blocks = elements / 32;
        std::vector<uint8_t> v(static_cast<size_t>(blocks) * 22);
        // Every block carries the same f16 scale, scale / 16. The other 20 bytes of each block are
        // random.
        const uint16_t d = mvw::f32_to_f16(scale / 16.0f);
        for (int64_t b = 0; b < blocks; ++b) {
            uint8_t* blk = v.data() + b * 22;
            std::memcpy(blk, &d, 2);
            for (int i = 2; i < 22; ++i) blk[i] = static_cast<uint8_t>(rng());
        }
        w.bytes(v.data(), v.size());
    }
}

}  // namespace

// The fields follow RandomModelSpec order: n_vocab, n_state, n_head, n_audio_layer, n_text_layer,
// n_mels, ftype_raw.
RandomModelSpec large_v3_q5_0() { return {51866, 1280, 20, 32, 32, 128, 2008}; }

void write_random_model(const RandomModelSpec& s, const std::string& path) {
    Writer w(path);
    w.i32(0x67676d6c);
    // The same n_state and n_head are written for the audio half and the text half, so both halves
    // share one width.
    for (int32_t v : {s.n_vocab, 1500, s.n_state, s.n_head, s.n_audio_layer, 448, s.n_state, s.n_head,
                      s.n_text_layer, s.n_mels, s.ftype_raw})
        w.i32(v);
    w.i32(s.n_mels);
    w.i32(201);
    std::vector<float> filters(static_cast<size_t>(s.n_mels) * 201, 0.01f);
    w.bytes(filters.data(), filters.size() * 4);
    w.i32(50257);
    for (int i = 0; i < 50257; ++i) {
        const std::string t = " t" + std::to_string(i);
        w.i32(static_cast<int32_t>(t.size()));
        w.bytes(t.data(), t.size());
    }
    // ws = 1/sqrt(S), which is about 0.028 for S = 1280. mlp.2 uses half of that.
    const int32_t S = s.n_state, Q = 6;
    const float ws = 1.0f / std::sqrt(static_cast<float>(S));
    // Writes no key bias, only the key weight.
    auto attn = [&](const std::string& p) {
        tensor(w, p + ".query.weight", {S, S}, Q, ws);
        tensor(w, p + ".query.bias", {S}, 0, 0.1f);
        tensor(w, p + ".key.weight", {S, S}, Q, ws);
        tensor(w, p + ".value.weight", {S, S}, Q, ws);
        tensor(w, p + ".value.bias", {S}, 0, 0.1f);
        tensor(w, p + ".out.weight", {S, S}, Q, ws);
        tensor(w, p + ".out.bias", {S}, 0, 0.1f);
    };
    auto norm = [&](const std::string& p) {
        tensor(w, p + ".weight", {S}, 0, 1.0f);
        tensor(w, p + ".bias", {S}, 0, 0.1f);
    };
    // Unlike attn and norm, mlp expects its prefix to end with a dot. That is what makes the norm
    // name come out as "blocks.i.mlp_ln".
    auto mlp = [&](const std::string& p) {
        tensor(w, p + "mlp.0.weight", {S, 4 * S}, Q, ws);
        tensor(w, p + "mlp.0.bias", {4 * S}, 0, 0.1f);
        tensor(w, p + "mlp.2.weight", {4 * S, S}, Q, ws / 2);
        tensor(w, p + "mlp.2.bias", {S}, 0, 0.1f);
        norm(p + "mlp_ln");
    };
    tensor(w, "encoder.positional_embedding", {S, 1500}, 0, 1.0f);
    tensor(w, "encoder.conv1.weight", {3, s.n_mels, S}, 1, 0.05f);
    tensor(w, "encoder.conv1.bias", {1, S}, 0, 0.1f);
    tensor(w, "encoder.conv2.weight", {3, S, S}, 1, 0.02f);
    tensor(w, "encoder.conv2.bias", {1, S}, 0, 0.1f);
    for (int i = 0; i < s.n_audio_layer; ++i) {
        const std::string p = "encoder.blocks." + std::to_string(i) + ".";
        attn(p + "attn");
        norm(p + "attn_ln");
        mlp(p);
    }
    norm("encoder.ln_post");
    tensor(w, "decoder.positional_embedding", {S, 448}, 0, 1.0f);
    tensor(w, "decoder.token_embedding.weight", {S, s.n_vocab}, Q, 0.1f);
    for (int i = 0; i < s.n_text_layer; ++i) {
        const std::string p = "decoder.blocks." + std::to_string(i) + ".";
        attn(p + "attn");
        norm(p + "attn_ln");
        // Decoder blocks repeat the attention layout for cross_attn, with its own norm.
        attn(p + "cross_attn");
        norm(p + "cross_attn_ln");
        mlp(p);
    }
    norm("decoder.ln");
}

}  // namespace bench
