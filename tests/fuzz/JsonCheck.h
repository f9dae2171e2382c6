// A small strict JSON reader (RFC 8259) for checking what the game writes: one value, its strings
// decoded to UTF-8, its numbers kept as their text. Anything that is not valid JSON is refused,
// including invalid UTF-8, raw control characters in a string, lone surrogates and trailing bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qd::fuzz {

// One parsed value and, through `items`, the whole tree under it. `kind` decides which other
// members mean anything; for an object, keys[i] names items[i].
struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool b = false;
    std::string text;               // a number's text, a string's decoded bytes
    std::vector<Json> items;        // an array's items, an object's values
    std::vector<std::string> keys;  // an object's keys, beside its values, in order, duplicates kept
};

/// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
inline bool ValidUtf8(std::string_view text) {
    // Read as unsigned, since plain char may be signed and the range tests on lead bytes would
    // then go wrong.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        size_t len;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07;
        } else {
            // A continuation byte with no lead before it, or a lead of F8 and above, which no
            // UTF-8 sequence has.
            return false;
        }
        // Must come before the loop, which reads up to len - 1 bytes past the lead.
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits. E2 82 AC starts as 0x2, becomes 0x82 and ends
            // as 0x20AC.
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // The smallest code point that needs each length, indexed by that length; entries 0 and 1
        // are never used. C0 80 decodes to 0, below 0x80, so it is refused as overlong.
        static constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// A recursive descent parser over one shared position. Each parsing method starts at `at_` and, on
// success, leaves it just past what it read. After a failure the position and the output may be
// half done, so callers give up at once.
class JsonReader {
  public:
    /// Reads `text` as exactly one JSON value with optional white space around it.
    static bool Read(std::string_view text, Json* out) {
        JsonReader r(text);
        r.Space();
        if (!r.Value(out, 0)) return false;
        r.Space();
        // Anything left over refuses the text, so "1 2" fails even though its first value parses.
        return r.at_ == text.size();
    }

  private:
    explicit JsonReader(std::string_view t) : t_(t) {}

    bool More() const { return at_ < t_.size(); }
    char Peek() const { return More() ? t_[at_] : '\0'; }
    bool Eat(char c) {
        // Peek gives NUL at the end of the text as well as for a real NUL byte, so More tells the
        // two apart.
        if (Peek() != c || !More()) return false;
        ++at_;
        return true;
    }
    bool Word(std::string_view w) {
        // substr shortens the piece near the end of the text, so a cut-off word simply compares
        // unequal.
        if (t_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }
    void Space() {
        while (More() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++at_;
    }

    bool Value(Json* v, int depth) {
        // The outermost value has depth 0, so 65 levels are accepted. Without the limit, a long
        // run of "[" could exhaust the stack.
        if (depth > 64) return false;
        switch (Peek()) {
            case '{':
                return Object(v, depth);
            case '[':
                return Array(v, depth);
            case '"':
                v->kind = Json::Kind::String;
                return String(&v->text);
            case 't':
                v->kind = Json::Kind::Bool, v->b = true;
                return Word("true");
            case 'f':
                v->kind = Json::Kind::Bool, v->b = false;
                return Word("false");
            case 'n':
                v->kind = Json::Kind::Null;
                return Word("null");
            default:
                // Also reached at the end of the text and for any unexpected character; Number
                // then refuses, as neither starts with a digit or a minus sign.
                v->kind = Json::Kind::Number;
                return Number(&v->text);
        }
    }

    bool Object(Json* v, int depth) {
        v->kind = Json::Kind::Object;
        Eat('{');
        Space();
        // The empty object is accepted only here. Inside the loop a key is required, so a trailing
        // comma as in {"a":1,} is refused.
        if (Eat('}')) return true;
        for (;;) {
            Space();
            std::string key;
            if (!String(&key)) return false;
            Space();
            if (!Eat(':')) return false;
            Space();
            Json member;
            if (!Value(&member, depth + 1)) return false;
            // Both are appended only once the member has parsed, which keeps the two lists the
            // same length.
            v->keys.push_back(std::move(key));
            v->items.push_back(std::move(member));
            Space();
            if (Eat('}')) return true;
            if (!Eat(',')) return false;
        }
    }

    bool Array(Json* v, int depth) {
        v->kind = Json::Kind::Array;
        Eat('[');
        Space();
        if (Eat(']')) return true;
        for (;;) {
            Space();
            Json item;
            // After a trailing comma this meets "]", which starts no value, so [1,] is refused.
            if (!Value(&item, depth + 1)) return false;
            v->items.push_back(std::move(item));
            Space();
            if (Eat(']')) return true;
            if (!Eat(',')) return false;
        }
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    bool Number(std::string* out) {
        const size_t start = at_;
        Eat('-');
        // A leading zero stands alone. In "01" the number ends after the 0, and the caller then
        // refuses the leftover 1.
        if (Eat('0')) {
        } else if (IsDigit(Peek()) && Peek() != '0') {
            while (IsDigit(Peek()))
                ++at_;
        } else {
            return false;
        }
        if (Eat('.')) {
            // A point or an exponent needs at least one digit after it, so "1." and "1e+" are
            // refused.
            if (!IsDigit(Peek())) return false;
            while (IsDigit(Peek()))
                ++at_;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++at_;
            if (Peek() == '+' || Peek() == '-') ++at_;
            if (!IsDigit(Peek())) return false;
            while (IsDigit(Peek()))
                ++at_;
        }
        // The text is kept unconverted, so that a caller can parse it in the type it expects and
        // compare exactly.
        out->assign(t_.substr(start, at_ - start));
        return true;
    }

    bool Hex4(uint32_t* out) {
        // All four digits must be there before any is read, as the loop does not check for the
        // end.
        if (at_ + 4 > t_.size()) return false;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = t_[at_++];
            // Each digit shifts the earlier ones up by four bits: 00e9 goes 0, 0, 0xE, 0xE9.
            v <<= 4;
            if (c >= '0' && c <= '9') {
                v |= static_cast<uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                v |= static_cast<uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                v |= static_cast<uint32_t>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        *out = v;
        return true;
    }

    // Encodes one code point in the shortest form. The caller has already refused or joined
    // surrogates, so the value is at most 0x10FFFF. U+FFFD takes the third branch and gives EF BF
    // BD.
    static void PutUtf8(std::string* out, uint32_t cp) {
        if (cp < 0x80) {
            out->push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    bool String(std::string* out) {
        out->clear();
        if (!Eat('"')) return false;
        // Remembered so that the source bytes can be checked as a whole at the end; until then
        // they are copied to `out` unchecked.
        const size_t rawStart = at_;
        for (;;) {
            if (!More()) return false;
            const auto c = static_cast<unsigned char>(t_[at_]);
            if (c == '"') break;
            // The unsigned type matters here: a byte of a multi-byte character must not look like
            // a negative number and be taken for a control character.
            if (c < 0x20) return false;
            if (c != '\\') {
                out->push_back(static_cast<char>(c));
                ++at_;
                continue;
            }
            ++at_;
            // A backslash as the last byte leaves nothing to escape.
            if (!More()) return false;
            const char e = t_[at_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out->push_back(e);
                    break;
                case 'b':
                    out->push_back('\b');
                    break;
                case 'f':
                    out->push_back('\f');
                    break;
                case 'n':
                    out->push_back('\n');
                    break;
                case 'r':
                    out->push_back('\r');
                    break;
                case 't':
                    out->push_back('\t');
                    break;
                case 'u': {
                    uint32_t cp;
                    if (!Hex4(&cp)) return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a lone low surrogate
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        uint32_t low;
                        if (!Word("\\u") || !Hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
                        // Each half carries ten bits. D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                        // 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    PutUtf8(out, cp);
                    break;
                }
                default:
                    return false;
            }
        }
        // The raw bytes between the quotes must be UTF-8 themselves.
        if (!ValidUtf8(t_.substr(rawStart, at_ - rawStart))) return false;
        // The loop stopped on the closing quote, which the UTF-8 check leaves out; this steps past
        // it.
        ++at_;
        return true;
    }

    // A view and not a copy, so the text must outlive the reader; Read keeps its reader within the
    // one call.
    std::string_view t_;
    // The next unread byte. It never passes the end of `t_`, which keeps the substr calls within
    // range.
    size_t at_ = 0;
};

}  // namespace qd::fuzz
