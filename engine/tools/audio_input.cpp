#include "audio_input.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "little_endian.h"

namespace mvw {

namespace {

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<float> parse_wav(const std::vector<uint8_t>& b) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        throw std::runtime_error("not a WAV file");
    bool have_fmt = false;
    for (size_t pos = 12; pos + 8 <= b.size();) {
        const uint32_t size = load_u32(b.data() + pos + 4);
        const uint8_t* body = b.data() + pos + 8;
        const size_t avail = std::min<size_t>(size, b.size() - pos - 8);
        if (std::memcmp(b.data() + pos, "fmt ", 4) == 0) {
            if (avail < 16) throw std::runtime_error("short fmt chunk");
            if (load_u16(body) != 1 || load_u16(body + 2) != 1 || load_u32(body + 4) != 16000 ||
                load_u16(body + 14) != 16)
                throw std::runtime_error("need 16 kHz mono 16-bit PCM WAV");
            have_fmt = true;
        } else if (std::memcmp(b.data() + pos, "data", 4) == 0) {
            if (!have_fmt) throw std::runtime_error("WAV data before its fmt chunk");
            std::vector<float> out(avail / 2);
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = static_cast<float>(static_cast<int16_t>(load_u16(body + 2 * i))) / 32768.0f;
            return out;
        }
        pos += 8 + static_cast<size_t>(size) + (size & 1);
    }
    throw std::runtime_error("WAV file without data");
}

}  // namespace

std::vector<float> read_audio_file(const std::string& path) {
    const std::vector<uint8_t> bytes = read_bytes(path);
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".f32") == 0) {
        std::vector<float> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
        return out;
    }
    return parse_wav(bytes);
}

}  // namespace mvw
