// The replay reader past its checksum: the input is a replay with its frames uncompressed and no
// checksum, and this harness makes the file around it as the recorder does (the frames deflated,
// the lengths and the CRC-32 filled in, the build named as this one), so every mutation reaches the
// header's and the frames' decoding. What it must hold is in ReplayChecks.h.
//
// The input: one byte of flags (bit 0: keep the build name as given; bit 1: state a length of the
// frame records of the input's choosing), the header's length as 4 bytes little-endian, with bit 1
// the records' stated length as 4 more, the header's bytes (as the file holds them), then the frame
// records. tools/fuzz-replay-seed.py turns a recorded replay into one.
#include <zlib.h>

#include <cstdint>
#include <string>

#include "ReplayChecks.h"

namespace {

void PutU32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<char>(v >> (8 * i)));
}

void PutVar(std::string* out, uint64_t v) {
    while (v >= 0x80) {
        out->push_back(static_cast<char>(v | 0x80));
        v >>= 7;
    }
    out->push_back(static_cast<char>(v));
}

// The header with its first field (the build's name) replaced by this build's, when that field reads.
std::string WithThisBuild(std::string_view header) {
    uint64_t length = 0;
    size_t at = 0;
    for (int shift = 0; at < header.size() && shift < 64; shift += 7) {
        const auto b = static_cast<uint8_t>(header[at++]);
        length |= static_cast<uint64_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) {
            if (length > header.size() - at) break;
            std::string out;
            PutVar(&out, qd::Replay::BuildId().size());
            out += qd::Replay::BuildId();
            out += header.substr(at + length);
            return out;
        }
    }
    return std::string(header);
}

uint32_t U32At(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qd::fuzz::SetUpReplayFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool keepBuild = size > 0 && (data[0] & 1);
    const bool statedLength = size > 0 && (data[0] & 2);
    const size_t at = statedLength ? 9 : 5;
    if (size < at) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t headerSize = std::min<size_t>(U32At(data + 1), size - at);
    const std::string_view given = input.substr(at, headerSize);
    const std::string_view records = input.substr(at + headerSize);
    const std::string header = keepBuild ? std::string(given) : WithThisBuild(given);

    std::string file = "QDREPLAY";
    PutU32(&file, qd::Replay::kFormatVersion);
    PutU32(&file, static_cast<uint32_t>(header.size()));
    file += header;
    uLongf packedSize = compressBound(static_cast<uLong>(records.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(records.data()), static_cast<uLong>(records.size()),
                  Z_BEST_SPEED) != Z_OK)
        return 0;
    packed.resize(packedSize);
    PutU32(&file, statedLength ? U32At(data + 5) : static_cast<uint32_t>(records.size()));
    PutU32(&file, static_cast<uint32_t>(packed.size()));
    file += packed;
    PutU32(&file, static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(file.data()),
                                              static_cast<uInt>(file.size()))));

    qd::fuzz::ReadAndCheck(file);
    return 0;
}
