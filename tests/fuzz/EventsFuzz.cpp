// The event log's JSON: any string through the escaper, and whole event lines with any type, keys
// and values, must be valid JSON (read by a strict reader of our own) and give back what went in:
// the strings exactly (a stray byte that is not UTF-8 as U+FFFD), the numbers to the last bit, a
// value that is not finite as null.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"
#include "JsonCheck.h"
#include "platform/core/Log.h"
#include "platform/core/Numbers.h"
#include "platform/core/World.h"
#include "platform/storage/Events.h"

using namespace qd;

namespace {

// What a string reads back as: itself when it is UTF-8, else each byte that starts no well-formed
// sequence replaced by U+FFFD.
std::string Expected(std::string_view s) {
    // Returning early only saves work, because the loop below would copy a valid string unchanged.
    if (fuzz::ValidUtf8(s)) return std::string(s);
    std::string out;
    for (size_t i = 0; i < s.size();) {
        size_t len = 0;
        // Tries the shortest length first. No proper prefix of a well-formed sequence is itself
        // well-formed, so the first hit is exactly one character.
        for (size_t n = 1; n <= 4 && i + n <= s.size(); ++n) {
            if (fuzz::ValidUtf8(s.substr(i, n))) {
                len = n;
                break;
            }
        }
        if (len == 0) {
            // These three bytes are U+FFFD in UTF-8. Only one input byte is skipped, so the bytes
            // after it get their own chance: a truncated E2 82 gives two replacements, while C3
            // followed by "(" gives one and then "(".
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.substr(i, len));
            i += len;
        }
    }
    return out;
}

void CheckString(std::string_view s) {
    std::string json;
    Events::AppendJsonString(&json, s);
    fuzz::Json value;
    FUZZ_CHECK(fuzz::JsonReader::Read(json, &value));
    FUZZ_CHECK(value.kind == fuzz::Json::Kind::String);
    FUZZ_CHECK(value.text == Expected(s));
    // The reader already refuses a raw newline inside the quotes but accepts one around the value
    // as white space, so this catches a stray one there.
    FUZZ_CHECK(json.find('\n') == std::string::npos);
}

// One field as it was fed in, kept to compare with what is read back. All the value members get
// filled, and `kind` says which one counts.
struct Given {
    std::string key;
    Events::Field::Kind kind;
    int64_t i = 0;
    double f = 0;
    bool single = false;
    bool b = false;
    std::string s;
    Events::Field AsField() const {
        switch (kind) {
            case Events::Field::Kind::Int:
                return {key, i};
            case Events::Field::Kind::Float:
                // `single` picks the float overload, so both the float and the double constructors
                // are exercised.
                return single ? Events::Field(key, static_cast<float>(f)) : Events::Field(key, f);
            case Events::Field::Kind::Bool:
                return {key, b};
            case Events::Field::Kind::String:
                return {key, std::string_view(s)};
            case Events::Field::Kind::Null:
                break;
        }
        return {key, nullptr};
    }
};

void CheckValue(const Given& g, const fuzz::Json& v) {
    using K = Events::Field::Kind;
    switch (g.kind) {
        case K::Int: {
            FUZZ_CHECK(v.kind == fuzz::Json::Kind::Number);
            int64_t back = 0;
            // Parsed as an integer and not through a double, which could not tell neighbouring
            // values apart above 2^53.
            const auto r = std::from_chars(v.text.data(), v.text.data() + v.text.size(), back);
            FUZZ_CHECK(r.ec == std::errc() && back == g.i);
            break;
        }
        case K::Float: {
            if (!std::isfinite(g.f)) {
                FUZZ_CHECK(v.kind == fuzz::Json::Kind::Null);
                break;
            }
            FUZZ_CHECK(v.kind == fuzz::Json::Kind::Number);
            const double back = std::strtod(v.text.c_str(), nullptr);
            if (g.single) {
                // `g.f` holds a widened float here, so narrowing it gives back the original value.
                // The bytes are compared because == would accept 0.0 for -0.0.
                const float want = static_cast<float>(g.f), got = static_cast<float>(back);
                FUZZ_CHECK(std::memcmp(&want, &got, sizeof want) == 0);
            } else {
                FUZZ_CHECK(std::memcmp(&g.f, &back, sizeof back) == 0);
            }
            break;
        }
        case K::Bool:
            FUZZ_CHECK(v.kind == fuzz::Json::Kind::Bool && v.b == g.b);
            break;
        case K::String:
            FUZZ_CHECK(v.kind == fuzz::Json::Kind::String && v.text == Expected(g.s));
            break;
        case K::Null:
            FUZZ_CHECK(v.kind == fuzz::Json::Kind::Null);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckString(std::string_view(reinterpret_cast<const char*>(data), size));

    // Starts again from the first byte, so the same input serves both as one raw string and as the
    // recipe for an event.
    FuzzedDataProvider in(data, size);
    const std::string type = in.ConsumeRandomLengthString(64);
    // Four is the most that the switch over Emit calls below can pass on.
    std::vector<Given> given(in.ConsumeIntegralInRange<size_t>(0, 4));
    for (Given& g : given) {
        g.key = in.ConsumeRandomLengthString(32);
        g.kind = static_cast<Events::Field::Kind>(in.ConsumeIntegralInRange<int>(0, 4));
        g.i = in.ConsumeIntegral<int64_t>();
        // Raw bits, not a number from a range, so that NaN, infinities, subnormals and negative
        // zero all turn up.
        const uint64_t bits = in.ConsumeIntegral<uint64_t>();
        g.single = in.ConsumeBool();
        if (g.single) {
            float f;
            const auto low = static_cast<uint32_t>(bits);
            std::memcpy(&f, &low, sizeof f);
            g.f = f;
        } else {
            std::memcpy(&g.f, &bits, sizeof bits);
        }
        g.b = in.ConsumeBool();
        g.s = in.ConsumeRandomLengthString(64);
    }

    const std::string path = fuzz::ScratchFolder() + "/events.jsonl";
    std::string error;
    FUZZ_CHECK(Events::Open(path, &error));
    std::vector<Events::Field> f;
    for (const Given& g : given)
        f.push_back(g.AsField());
    // The length of a braced list is fixed at compile time, so each count needs a call of its own.
    // The default case is four fields.
    switch (f.size()) {
        case 0:
            Events::Emit(type);
            break;
        case 1:
            Events::Emit(type, {f[0]});
            break;
        case 2:
            Events::Emit(type, {f[0], f[1]});
            break;
        case 3:
            Events::Emit(type, {f[0], f[1], f[2]});
            break;
        default:
            Events::Emit(type, {f[0], f[1], f[2], f[3]});
            break;
    }
    // Closed before the file is read back, and the failure flag is asked for last so that it
    // covers the whole write.
    Events::Close();
    FUZZ_CHECK(!Events::WriteFailed());

    const std::string line = fuzz::ReadScratchFile(path);
    // Exactly one newline, at the very end. This also relies on Open starting the file afresh,
    // since every input reuses the same path.
    FUZZ_CHECK(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1);
    fuzz::Json event;
    FUZZ_CHECK(fuzz::JsonReader::Read(line, &event));
    // Two members, the time and the type, come before the given fields. Repeated keys still count,
    // because the reader keeps duplicates.
    FUZZ_CHECK(event.kind == fuzz::Json::Kind::Object && event.items.size() == 2 + given.size());
    FUZZ_CHECK(event.keys[0] == "t" && event.items[0].kind == fuzz::Json::Kind::Number);
    // Compared as text, to four decimals. Nothing here advances the world between Emit and this
    // line, so the time is the same.
    FUZZ_CHECK(event.items[0].text == Numbers::Fixed(World::Get().TimeExact(), 4));
    FUZZ_CHECK(event.keys[1] == "type" && event.items[1].text == Expected(type));
    // Matched by position and not by name, since the fuzzed keys may be empty or equal.
    for (size_t k = 0; k < given.size(); ++k) {
        FUZZ_CHECK(event.keys[2 + k] == Expected(given[k].key));
        CheckValue(given[k], event.items[2 + k]);
    }
    return 0;
}
