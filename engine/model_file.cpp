/*
 * Parses a ggml-format Whisper model from a byte buffer and refuses any file whose layout,
 * hyper-parameters, tensor names, shapes, types or values do not match what the engine supports.
 * load_model maps the file read-only and hands the bytes to parse_model. parse_model reads, in
 * fixed order, the magic number, eleven 32-bit hyper-parameters, the mel filter block, the
 * vocabulary and then tensor records until the bytes run out. It then checks that every expected
 * tensor is present and every stored value is finite, and only then builds the Model. Weight
 * matrices keep pointers into the mapped bytes, so the model holds the mapping as its storage.
 */
#include "model_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <new>
#include <set>

#include "little_endian.h"
#include "thread_pool.h"

namespace mvw {

namespace {

constexpr uint32_t kMagic = 0x67676d6c;
constexpr int kFftBins = 201;
constexpr int32_t kMaxTokenBytes = 128;
constexpr int32_t kMaxNameBytes = 256;
constexpr int32_t kMinVocabEntries = 50256;
constexpr int64_t kMaxElements = int64_t{1} << 36;

// Bounds-checked little-endian reads over the file's bytes.
class Reader {
public:
    // Every read goes through take, so pos_ never passes size_ and remaining() cannot wrap.
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t remaining() const { return size_ - pos_; }
    size_t position() const { return pos_; }

    // Returns a pointer into the buffer, not a copy, and advances past n bytes; `what` names the
    // part being read in the error when fewer than n bytes are left.
    const uint8_t* take(size_t n, const char* what) {
        if (n > remaining()) throw ModelError(std::string("file ends inside ") + what);
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }

    int32_t i32(const char* what) { return static_cast<int32_t>(load_u32(take(4, what))); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Refuses hyper-parameters the engine cannot run: every count must be positive, the context
// lengths and mel counts fixed, and the encoder and decoder widths equal. The width must be a
// multiple of 32 and divisible by both head counts.
void check_hparams(const Hparams& hp) {
    const int32_t values[] = {hp.n_vocab,    hp.n_audio_ctx,  hp.n_audio_state, hp.n_audio_head, hp.n_audio_layer,
                              hp.n_text_ctx, hp.n_text_state, hp.n_text_head,   hp.n_text_layer, hp.n_mels};
    for (int32_t v : values)
        if (v <= 0) throw ModelError("hyper-parameter not positive");
    if (hp.n_vocab < 51864 || hp.n_vocab > 51866)
        throw ModelError("n_vocab " + std::to_string(hp.n_vocab) + " does not fit the special tokens");
    if (hp.n_audio_ctx != 1500) throw ModelError("n_audio_ctx must be 1500");
    if (hp.n_text_ctx != 448) throw ModelError("n_text_ctx must be 448");
    if (hp.n_mels != 80 && hp.n_mels != 128) throw ModelError("n_mels must be 80 or 128");
    if (hp.n_audio_state != hp.n_text_state) throw ModelError("audio and text widths differ");
    if (hp.n_audio_state > 8192 || hp.n_audio_state % 32 != 0) throw ModelError("unsupported model width");
    if (hp.n_audio_state % hp.n_audio_head != 0 || hp.n_text_state % hp.n_text_head != 0)
        throw ModelError("width not divisible by the head count");
    if (hp.n_audio_layer > 128 || hp.n_text_layer > 128) throw ModelError("too many layers");
    const int32_t ftype = hp.ftype(), qv = hp.quant_version();
    if (hp.ftype_raw < 0) throw ModelError("negative ftype");
    // Each ftype has its own accepted quantisation versions: 8 and 9 take version 1 or 2; 6, 7, 2
    // and 3 take only 2; 0 and 1 take any. Anything else is refused.
    switch (ftype) {
        case 0:
        case 1:
            break;
        case 6:
        case 7:
        case 8:
        case 9:
            if (ftype == 8 || ftype == 9 ? (qv < 1 || qv > 2) : qv != 2)
                throw ModelError("unsupported quantisation version " + std::to_string(qv));
            break;
        case 2:
        case 3:
            if (qv != 2) throw ModelError("unsupported quantisation version " + std::to_string(qv));
            break;
        default:
            throw ModelError("unsupported ftype " + std::to_string(ftype));
    }
    // ftype 6 passes the version check above and is only refused here.
    if (ftype == 6) throw ModelError("unsupported ftype 6");
}

// Storage type of the large matrices for an ftype.
TensorType matrix_type(int32_t ftype) {
    switch (ftype) {
        case 0:
            return TensorType::F32;
        case 1:
            return TensorType::F16;
        case 2:
            return TensorType::Q4_0;
        case 3:
            return TensorType::Q4_1;
        case 7:
            return TensorType::Q8_0;
        case 8:
            return TensorType::Q5_0;
        default:
            return TensorType::Q5_1;
    }
}

enum class Kind { Vector, Matrix, Conv };

struct Expected {
    std::array<int64_t, 4> ne;
    Kind kind;
};

// Names every tensor the file must hold, with its four dimensions and kind. Dimensions are [input
// width, output width] for matrices, and unused ones are 1. The key projection has no bias entry,
// so a file that carries one is refused as holding an unknown tensor.
std::map<std::string, Expected> expected_tensors(const Hparams& hp) {
    const int64_t s = hp.n_audio_state, v = hp.n_vocab;
    std::map<std::string, Expected> t;
    auto vec = [&](const std::string& n, int64_t len) { t[n] = {{len, 1, 1, 1}, Kind::Vector}; };
    auto mat = [&](const std::string& n, int64_t in, int64_t out) { t[n] = {{in, out, 1, 1}, Kind::Matrix}; };
    auto attn = [&](const std::string& p) {
        mat(p + ".query.weight", s, s);
        vec(p + ".query.bias", s);
        mat(p + ".key.weight", s, s);
        mat(p + ".value.weight", s, s);
        vec(p + ".value.bias", s);
        mat(p + ".out.weight", s, s);
        vec(p + ".out.bias", s);
    };
    auto norm = [&](const std::string& p) {
        vec(p + ".weight", s);
        vec(p + ".bias", s);
    };
    auto mlp = [&](const std::string& p) {
        // p ends in ".", so these names read "encoder.blocks.3.mlp.0.weight" and so on; the hidden
        // width is four times the model width.
        mat(p + "mlp.0.weight", s, 4 * s);
        vec(p + "mlp.0.bias", 4 * s);
        mat(p + "mlp.2.weight", 4 * s, s);
        vec(p + "mlp.2.bias", s);
        norm(p + "mlp_ln");
    };
    t["encoder.positional_embedding"] = {{s, hp.n_audio_ctx, 1, 1}, Kind::Vector};
    // Convolution weights are [kernel 3, input channels, output channels].
    t["encoder.conv1.weight"] = {{3, hp.n_mels, s, 1}, Kind::Conv};
    t["encoder.conv1.bias"] = {{1, s, 1, 1}, Kind::Vector};
    t["encoder.conv2.weight"] = {{3, s, s, 1}, Kind::Conv};
    t["encoder.conv2.bias"] = {{1, s, 1, 1}, Kind::Vector};
    norm("encoder.ln_post");
    for (int i = 0; i < hp.n_audio_layer; ++i) {
        const std::string p = "encoder.blocks." + std::to_string(i) + ".";
        attn(p + "attn");
        norm(p + "attn_ln");
        mlp(p);
    }
    t["decoder.positional_embedding"] = {{s, hp.n_text_ctx, 1, 1}, Kind::Vector};
    mat("decoder.token_embedding.weight", s, v);
    norm("decoder.ln");
    for (int i = 0; i < hp.n_text_layer; ++i) {
        const std::string p = "decoder.blocks." + std::to_string(i) + ".";
        attn(p + "attn");
        norm(p + "attn_ln");
        attn(p + "cross_attn");
        norm(p + "cross_attn_ln");
        mlp(p);
    }
    return t;
}

// True when any of `count` little-endian values of `bits` bits, `stride` bytes apart, is an
// infinity or not a number (every exponent bit set). Bit tests over whole arrays keep the scan
// at memory speed; a non-finite weight poisons every result and can keep decoding going for ever.
template <typename Bits>
bool any_non_finite(const uint8_t* data, int64_t count, size_t stride, Bits exponent) {
    // Results are ORed into `seen` with no early exit, so the loop has no data-dependent branch.
    // An all-ones exponent field marks both infinities and NaNs.
    Bits seen = 0;
    for (int64_t i = 0; i < count; ++i) {
        Bits v;
        std::memcpy(&v, data + static_cast<size_t>(i) * stride, sizeof v);
        seen |= static_cast<Bits>((v & exponent) == exponent);
    }
    return seen != 0;
}

constexpr uint32_t kF32Exponent = 0x7f800000;
constexpr uint16_t kF16Exponent = 0x7c00;

// The same for the two f16 values (scale and minimum) that open each block of `stride` bytes,
// read together: one pass over the blocks instead of one per value.
bool any_non_finite_f16_pair(const uint8_t* data, int64_t count, size_t stride) {
    // The four bytes at a block's start hold the first f16 in their low half and the second in
    // their high half, so one load tests both.
    constexpr uint32_t low = kF16Exponent, high = uint32_t{kF16Exponent} << 16;
    uint32_t seen = 0;
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t v = load_u32(data + static_cast<size_t>(i) * stride);
        seen |= static_cast<uint32_t>((v & low) == low) | static_cast<uint32_t>((v & high) == high);
    }
    return seen != 0;
}

// Whether `count` stored values of `type` from `data` on (for quantised types: `count` blocks,
// of which the scales and minimums are values) are all finite.
bool all_finite(TensorType type, const uint8_t* data, int64_t count) {
    switch (type) {
        case TensorType::F32:
            return !any_non_finite<uint32_t>(data, count, 4, kF32Exponent);
        case TensorType::F16:
            return !any_non_finite<uint16_t>(data, count, 2, kF16Exponent);
        default: {
            // For quantised types only the f16 values at the start of each block are tested: one
            // for types without a minimum, two for Q4_1 and Q5_1.
            const size_t stride = static_cast<size_t>(block_bytes(type));
            const bool has_minimum = type == TensorType::Q4_1 || type == TensorType::Q5_1;
            return has_minimum ? !any_non_finite_f16_pair(data, count, stride)
                               : !any_non_finite<uint16_t>(data, count, stride, kF16Exponent);
        }
    }
}

struct Record {
    TensorType type;
    std::array<int64_t, 4> ne;
    const uint8_t* data;
};

// About this many bytes of a tensor are checked as one task: small enough to spread even one
// large matrix over every thread, large enough that handing out tasks costs nothing.
constexpr int64_t kScanSliceBytes = int64_t{1} << 20;

// A run of values (or blocks) of one tensor, checked as one task.
struct ScanSlice {
    const std::string* name;
    TensorType type;
    const uint8_t* data;
    int64_t count;
};

// Cuts every tensor into runs of whole values or blocks of about kScanSliceBytes each. For
// example, an F32 tensor of 4096 x 4096 values has 16777216 four-byte units and 262144 units per
// slice, giving 64 slices. Each slice points at the map's own key, so the map must outlive the
// slices.
std::vector<ScanSlice> scan_slices(const std::map<std::string, Record>& records) {
    std::vector<ScanSlice> slices;
    for (const auto& [name, rec] : records) {
        const bool quantised = rec.type != TensorType::F32 && rec.type != TensorType::F16;
        const int64_t unit_bytes = quantised ? block_bytes(rec.type) : rec.type == TensorType::F32 ? 4 : 2;
        const int64_t elements = rec.ne[0] * rec.ne[1] * rec.ne[2] * rec.ne[3];
        const int64_t units = quantised ? elements / block_elements(rec.type) : elements;
        // The max with 1 keeps a slice non-empty even if a unit were larger than the slice size.
        const int64_t per_slice = std::max<int64_t>(1, kScanSliceBytes / unit_bytes);
        for (int64_t first = 0; first < units; first += per_slice)
            slices.push_back({&name, rec.type, rec.data + first * unit_bytes, std::min(per_slice, units - first)});
    }
    return slices;
}

// Refuses the model when any tensor holds an infinity or a NaN. Reading every stored value
// touches the whole file, so the slices are spread over `pool` when there is one.
void check_all_finite(const std::map<std::string, Record>& records, ThreadPool* pool, const CancelFlag& cancel) {
    const std::vector<ScanSlice> slices = scan_slices(records);
    // Slices are checked in any order, but the error names the first bad slice in map order, so
    // the reported tensor is the same on every run.
    std::vector<uint8_t> bad(slices.size(), 0);  // one byte per slice: no two tasks write the same one
    const auto scan = [&](int64_t i) {
        const ScanSlice& slice = slices[static_cast<size_t>(i)];
        bad[static_cast<size_t>(i)] = !all_finite(slice.type, slice.data, slice.count);
    };
    const auto n = static_cast<int64_t>(slices.size());
    if (pool) {
        const CancelWatch watch(*pool, cancel);
        pool->run(n, scan);
    } else {
        // Without a pool, cancellation is tested before each slice.
        for (int64_t i = 0; i < n; ++i) {
            cancel.check();
            scan(i);
        }
    }
    const auto first_bad = std::find(bad.begin(), bad.end(), uint8_t{1});
    if (first_bad != bad.end())
        throw ModelError("tensor '" + *slices[static_cast<size_t>(first_bad - bad.begin())].name +
                         "' holds values that are not finite");
}

// Reads one tensor record header and its data, checking every field.
std::pair<std::string, Record> read_record(Reader& r, const std::map<std::string, Expected>& expected,
                                           TensorType mat_type) {
    // A record header is three 32-bit fields (dimension count, name length, type) followed by
    // n_dims dimensions; then the name, then the data.
    const int32_t n_dims = r.i32("a tensor header");
    const int32_t name_len = r.i32("a tensor header");
    const int32_t type_id = r.i32("a tensor header");
    if (n_dims < 1 || n_dims > 4) throw ModelError("tensor with " + std::to_string(n_dims) + " dimensions");
    if (name_len < 1 || name_len > kMaxNameBytes) throw ModelError("bad tensor name length");
    if (!is_supported_type(type_id)) throw ModelError("unsupported tensor type " + std::to_string(type_id));
    const auto type = static_cast<TensorType>(type_id);
    // Dimensions the header does not give stay 1, so a record with fewer than four dimensions
    // still compares equal to its expected four-element shape.
    Record rec{type, {1, 1, 1, 1}, nullptr};
    int64_t elements = 1;
    for (int i = 0; i < n_dims; ++i) {
        const int32_t ne = r.i32("a tensor header");
        if (ne <= 0) throw ModelError("tensor dimension not positive");
        rec.ne[i] = ne;
        elements *= ne;
        // The running product is checked after each dimension, so the element count of a too-large
        // tensor is refused before its data size is derived.
        if (elements > kMaxElements) throw ModelError("tensor too large");
    }
    std::string name(reinterpret_cast<const char*>(r.take(static_cast<size_t>(name_len), "a tensor name")),
                     static_cast<size_t>(name_len));
    const auto it = expected.find(name);
    if (it == expected.end()) throw ModelError("unknown tensor '" + name + "'");
    if (rec.ne != it->second.ne) throw ModelError("tensor '" + name + "' has the wrong shape");
    bool type_ok = false;
    // Vectors must be F32 and matrices must use the type that ftype implies. Convolution weights
    // may be F16 or F32 whatever the ftype.
    switch (it->second.kind) {
        case Kind::Vector:
            type_ok = type == TensorType::F32;
            break;
        case Kind::Matrix:
            type_ok = type == mat_type;
            break;
        case Kind::Conv:
            type_ok = type == TensorType::F16 || type == TensorType::F32;
            break;
    }
    if (!type_ok) throw ModelError("tensor '" + name + "' has type " + type_name(type));
    // Rows must hold whole blocks. This makes the byte count below exact: elements /
    // block_elements * block_bytes.
    if (rec.ne[0] % block_elements(type) != 0) throw ModelError("tensor '" + name + "' not made of whole blocks");
    const int64_t bytes = elements / block_elements(type) * block_bytes(type);
    // The data is not copied. rec.data points into the file's bytes, which must live as long as
    // the model.
    rec.data = r.take(static_cast<size_t>(bytes), ("the data of tensor '" + name + "'").c_str());
    return {std::move(name), rec};
}

// Only used for F32 records (the vector kinds), so four bytes per element are copied out of the
// file.
std::vector<float> floats_of(const Record& rec) {
    const int64_t n = rec.ne[0] * rec.ne[1] * rec.ne[2] * rec.ne[3];
    std::vector<float> out(static_cast<size_t>(n));
    std::memcpy(out.data(), rec.data, static_cast<size_t>(n) * 4);
    return out;
}

WeightMatrix matrix_of(const Record& rec) {
    WeightMatrix m;
    m.type = rec.type;
    // A three-dimensional convolution weight becomes a matrix with one row per output channel and
    // kernel x input-channel columns. For conv1 with 80 mels that is 3 x 80 = 240 columns. A
    // two-dimensional weight has ne[0] columns and ne[1] rows.
    m.cols = rec.ne[0] * (rec.ne[2] > 1 ? rec.ne[1] : 1);
    m.rows = rec.ne[2] > 1 ? rec.ne[2] : rec.ne[1];
    m.data = rec.data;
    return m;
}

class TensorTable {
public:
    explicit TensorTable(std::map<std::string, Record> records) : records_(std::move(records)) {}
    // std::map::at throws std::out_of_range for a name that is absent; parse_model has checked
    // every expected name before this is used.
    const Record& at(const std::string& name) const { return records_.at(name); }
    std::vector<float> floats(const std::string& name) const { return floats_of(at(name)); }
    WeightMatrix matrix(const std::string& name) const { return matrix_of(at(name)); }
    Norm norm(const std::string& p) const { return {floats(p + ".weight"), floats(p + ".bias")}; }
    Linear linear(const std::string& p, bool bias = true) const {
        return {matrix(p + ".weight"), bias ? floats(p + ".bias") : std::vector<float>{}};
    }
    Attention attention(const std::string& p) const {
        // The key projection is built without a bias, leaving its bias vector empty.
        return {linear(p + ".query"), linear(p + ".key", false), linear(p + ".value"), linear(p + ".out")};
    }

private:
    std::map<std::string, Record> records_;
};

void assemble(Model& m, const TensorTable& t) {
    m.conv1 = {t.matrix("encoder.conv1.weight"), t.floats("encoder.conv1.bias")};
    m.conv2 = {t.matrix("encoder.conv2.weight"), t.floats("encoder.conv2.bias")};
    m.encoder_pos = t.floats("encoder.positional_embedding");
    m.ln_post = t.norm("encoder.ln_post");
    for (int i = 0; i < m.hp.n_audio_layer; ++i) {
        const std::string p = "encoder.blocks." + std::to_string(i) + ".";
        m.encoder.push_back({t.norm(p + "attn_ln"), t.attention(p + "attn"), t.norm(p + "mlp_ln"),
                             t.linear(p + "mlp.0"), t.linear(p + "mlp.2")});
    }
    m.decoder_pos = t.floats("decoder.positional_embedding");
    m.token_embedding = t.matrix("decoder.token_embedding.weight");
    m.decoder_ln = t.norm("decoder.ln");
    for (int i = 0; i < m.hp.n_text_layer; ++i) {
        const std::string p = "decoder.blocks." + std::to_string(i) + ".";
        m.decoder.push_back({t.norm(p + "attn_ln"), t.attention(p + "attn"), t.norm(p + "cross_attn_ln"),
                             t.attention(p + "cross_attn"), t.norm(p + "mlp_ln"), t.linear(p + "mlp.0"),
                             t.linear(p + "mlp.2")});
    }
}

}  // namespace

std::unique_ptr<Model> parse_model(const uint8_t* data, size_t size, std::shared_ptr<const void> owner,
                                   const CancelFlag& cancel, ThreadPool* pool) {
    Reader r(data, size);
    const uint32_t magic = load_u32(r.take(4, "the magic number"));
    if (magic != kMagic) throw ModelError("not a ggml model file (bad magic)");

    auto model = std::make_unique<Model>();
    // Storing the owner keeps the bytes that matrix data points into alive for as long as the
    // model.
    model->storage = std::move(owner);
    Hparams& hp = model->hp;
    for (int32_t* field :
         {&hp.n_vocab, &hp.n_audio_ctx, &hp.n_audio_state, &hp.n_audio_head, &hp.n_audio_layer, &hp.n_text_ctx,
          &hp.n_text_state, &hp.n_text_head, &hp.n_text_layer, &hp.n_mels, &hp.ftype_raw})
        *field = r.i32("the hyper-parameters");
    check_hparams(hp);

    const int32_t n_mel = r.i32("the mel filters");
    const int32_t n_fft = r.i32("the mel filters");
    // The filter block must match n_mels and hold 201 frequency bins per band. It is copied out of
    // the file and checked for finite values first.
    if (n_mel != hp.n_mels || n_fft != kFftBins) throw ModelError("mel filter block does not match n_mels");
    model->mel_filters.resize(static_cast<size_t>(n_mel) * kFftBins);
    const uint8_t* filters = r.take(model->mel_filters.size() * 4, "the mel filters");
    if (!all_finite(TensorType::F32, filters, static_cast<int64_t>(model->mel_filters.size())))
        throw ModelError("the mel filters hold values that are not finite");
    std::memcpy(model->mel_filters.data(), filters, model->mel_filters.size() * 4);

    const int32_t n_tokens = r.i32("the vocabulary");
    // The vocabulary may hold fewer entries than n_vocab but not more. Entries may be empty and
    // are at most kMaxTokenBytes long.
    if (n_tokens < kMinVocabEntries || n_tokens > hp.n_vocab)
        throw ModelError("vocabulary of " + std::to_string(n_tokens) + " entries");
    model->vocab.reserve(static_cast<size_t>(n_tokens));
    for (int32_t i = 0; i < n_tokens; ++i) {
        const int32_t len = r.i32("the vocabulary");
        if (len < 0 || len > kMaxTokenBytes) throw ModelError("vocabulary entry too long");
        const uint8_t* p = r.take(static_cast<size_t>(len), "the vocabulary");
        model->vocab.emplace_back(reinterpret_cast<const char*>(p), static_cast<size_t>(len));
    }

    const auto expected = expected_tensors(hp);
    const TensorType mat_type = matrix_type(hp.ftype());
    std::map<std::string, Record> records;
    // Every byte after the vocabulary must belong to a record. Trailing bytes that do not form a
    // complete record raise "file ends inside ..." from take.
    while (r.remaining() > 0) {
        cancel.check();  // each record may touch a page of a large file not yet read
        auto [name, rec] = read_record(r, expected, mat_type);
        // A name seen twice is refused rather than overwritten.
        if (!records.emplace(name, rec).second) throw ModelError("tensor '" + name + "' appears twice");
    }
    for (const auto& [name, e] : expected)
        if (!records.count(name)) throw ModelError("tensor '" + name + "' is missing");

    // Runs only after the whole layout has been checked, so the value scan covers exactly the
    // tensors the model will use.
    check_all_finite(records, pool, cancel);
    cancel.check();
    assemble(*model, TensorTable(std::move(records)));
    return model;
}

namespace {

// Unmaps in its destructor. It is held by shared_ptr so that the model's storage can keep the
// mapping alive after load_model returns.
struct Mapping {
    void* addr = MAP_FAILED;
    size_t size = 0;
    ~Mapping() {
        if (addr != MAP_FAILED) munmap(addr, size);
    }
};

}  // namespace

std::unique_ptr<Model> load_model(const std::string& path, const CancelFlag& cancel, ThreadPool* pool) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw ModelError("cannot open '" + path + "': " + std::strerror(errno));
    struct stat st {};
    // Directories, devices and pipes are refused before mapping.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ModelError("'" + path + "' is not a regular file");
    }
    auto mapping = std::make_shared<Mapping>();
    mapping->size = static_cast<size_t>(st.st_size);
    // An empty file is refused here, because mmap does not accept a length of zero.
    if (mapping->size == 0) {
        ::close(fd);
        throw ModelError("'" + path + "' is empty");
    }
    // The descriptor can be closed right after mmap, since a mapping stays valid without it. A
    // private read-only mapping keeps the file itself unchanged.
    mapping->addr = mmap(nullptr, mapping->size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapping->addr == MAP_FAILED) {
        // Running out of address space or memory is reported as std::bad_alloc rather than as a
        // model error.
        if (errno == ENOMEM) throw std::bad_alloc();
        throw ModelError("cannot map '" + path + "': " + std::strerror(errno));
    }
    const auto* bytes = static_cast<const uint8_t*>(mapping->addr);
    return parse_model(bytes, mapping->size, mapping, cancel, pool);
}

}  // namespace mvw
