/*
 * Builds each event as one line of JSON in a shared buffer, then writes and flushes it to a single
 * stdio file. Emit drives the work: it returns early unless a file is open, no write has failed
 * and no hold is set, then adds the time, the type and the fields through the append helpers. The
 * failure flag and line count outlive Close, so both can still be asked for afterwards. The state
 * is plain globals with no lock, so calls must not overlap across threads.
 */
#include "platform/storage/Events.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/core/Numbers.h"
#include "platform/core/World.h"

namespace qd::Events {
namespace {

FILE* file = nullptr;
std::string line;  // reused for every event, so a steady stream of events allocates nothing
uint64_t linesWritten = 0;
std::string filePath;      // for the failure report
bool writeFailed = false;  // a line was lost; nothing more is written to this file
bool held = false;         // a watched replay is on screen: its events are not the run's

void ReportWriteFailure(int error) {
    if (writeFailed) return;
    // Stays set until a successful Open or a Reset, so a full disk gives one report however many
    // events follow.
    writeFailed = true;
    std::fprintf(stderr, ENGINE_APP_ID ": cannot write the event log '%s': %s; later events are dropped\n",
                 Log::Escaped(filePath).c_str(), std::strerror(error));
}

void AppendNumber(std::string* out, double value, bool single) {
    if (!std::isfinite(value)) {  // JSON has no NaN or infinity
        out->append("null");
        return;
    }
    // A float 0.1f arrives widened to 0.10000000149011612; narrowing it back restores the same
    // float, so it prints as 0.1.
    out->append(single ? Numbers::Shortest(static_cast<float>(value)) : Numbers::Shortest(value));
}

void AppendInt(std::string* out, int64_t value) {
    // Room for the longest int64_t, 20 characters with its minus sign, so the result's error code
    // need not be read.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out->append(buf, r.ptr);
}

// Length of the well-formed UTF-8 sequence starting at `p`, or 0 when it is not one.
size_t Utf8SequenceLength(const unsigned char* p, size_t left) {
    const unsigned char c = p[0];
    size_t n;
    uint32_t min;
    uint32_t cp;
    // C0 and C1 could start only overlong two-byte forms, and F5 upwards only values past
    // U+10FFFF, so none of them count as lead bytes.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, min = 0x80, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, min = 0x800, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, min = 0x10000, cp = c & 0x07;
    } else {
        return 0;
    }
    if (left < n) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    // E0 80 80 has the right bit pattern but decodes to 0, below the 0x800 minimum for three
    // bytes; ED A0 80 decodes to the surrogate 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

void AppendJsonString(std::string* out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out->push_back('"');
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            switch (c) {
                case '"':
                    out->append("\\\"");
                    break;
                case '\\':
                    out->append("\\\\");
                    break;
                case '\n':
                    out->append("\\n");
                    break;
                case '\r':
                    out->append("\\r");
                    break;
                case '\t':
                    out->append("\\t");
                    break;
                case '\b':
                    out->append("\\b");
                    break;
                case '\f':
                    out->append("\\f");
                    break;
                default:
                    if (c < 0x20 || c == 0x7F) {
                        const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                        out->append(esc, 6);
                    } else {
                        out->push_back(static_cast<char>(c));
                    }
            }
            ++i;
            continue;
        }
        const size_t n = Utf8SequenceLength(p + i, size - i);
        if (n == 0) {
            out->append("\\ufffd");  // a stray byte: the line must stay valid JSON
            ++i;
        } else {
            out->append(text.data() + i, n);
            i += n;
        }
    }
    out->push_back('"');
}

bool Open(const std::string& path, std::string* error) {
    // Must come before filePath changes, since closing may report a failure under the old name. A
    // hold is left as it was.
    Close();
    file = std::fopen(path.c_str(), "w");
    if (!file) {
        if (error)
            *error = "cannot write the event log '" + Log::Escaped(path) + "': " + std::strerror(errno);
        return false;
    }
    line.reserve(512);
    linesWritten = 0;
    filePath = path;
    writeFailed = false;
    return true;
}

void Close() {
    if (!file) return;
    errno = 0;
    if (std::fclose(file) != 0) ReportWriteFailure(errno ? errno : EIO);
    // fclose ends the stream even when it fails, so the pointer must be dropped in both cases.
    file = nullptr;
}

void Reset() {
    if (file) std::fclose(file);  // a test's log: its failures are the test's own business
    file = nullptr;
    linesWritten = 0;
    filePath.clear();
    writeFailed = false;
    held = false;
}

bool AtStart() {
    return !file && linesWritten == 0 && filePath.empty() && !writeFailed && !held;
}

bool WriteFailed() {
    return writeFailed;
}

bool IsOpen() {
    return file != nullptr;
}

uint64_t LinesWritten() {
    return linesWritten;
}

void Hold(bool h) {
    held = h;
}

bool Held() {
    return held;
}

void Emit(std::string_view type, std::initializer_list<Field> fields) {
    // A failed write may leave part of a line in the file, so nothing is added after it.
    if (!file || writeFailed || held) return;
    line.clear();
    line.append("{\"t\":");
    line.append(Numbers::Fixed(World::Get().TimeExact(), 4));
    line.append(",\"type\":");
    AppendJsonString(&line, type);
    for (const Field& f : fields) {
        line.push_back(',');
        AppendJsonString(&line, f.key);
        line.push_back(':');
        switch (f.kind) {
            case Field::Kind::Int:
                AppendInt(&line, f.i);
                break;
            case Field::Kind::Float:
                AppendNumber(&line, f.f, f.isSingle);
                break;
            case Field::Kind::Bool:
                line.append(f.b ? "true" : "false");
                break;
            case Field::Kind::String:
                AppendJsonString(&line, f.s);
                break;
            case Field::Kind::Null:
                line.append("null");
                break;
            case Field::Kind::Counts:
                line.push_back('{');
                for (size_t i = 0; i < f.counts.size(); ++i) {
                    // The comma goes before each entry but the first, and an empty span gives {}.
                    if (i) line.push_back(',');
                    AppendJsonString(&line, f.counts[i].name);
                    line.push_back(':');
                    AppendInt(&line, f.counts[i].value);
                }
                line.push_back('}');
                break;
        }
    }
    line.append("}\n");
    errno = 0;
    // stdio buffers its output, so a full disk may show only at the flush; both calls must succeed
    // before the line is counted.
    if (std::fwrite(line.data(), 1, line.size(), file) != line.size() || std::fflush(file) != 0) {
        ReportWriteFailure(errno ? errno : EIO);
        return;
    }
    ++linesWritten;
}

}  // namespace qd::Events
