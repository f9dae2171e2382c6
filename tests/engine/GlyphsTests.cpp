// Every character of every text the game can show is in the UI font's atlas: the texts are the
// string literals of the game's sources (what the labels, buttons, read-outs, feed lines and messages
// are made of), each character is looked up in the atlas's ranges, and the atlas built from the font
// holds a glyph for it (not the fallback '?').
#include <imgui.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/gui/Glyphs.h"
#include "platform/gui/GuiBackend.h"

namespace qd::test {
namespace {

struct Found {
    char32_t c;
    std::string where;  // file:line
};

/// Appends `c` as UTF-8.
void Utf8(char32_t c, std::string* out) {
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | (c >> 6));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xE0 | (c >> 12));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

/// The code points of a UTF-8 string (a stray byte reads as itself).
std::vector<char32_t> CodePoints(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        char32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
        ++i;
        for (; extra > 0 && i < s.size(); --extra, ++i)
            c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        out.push_back(c);
    }
    return out;
}

/// The characters of every string literal in a C++ source, with their lines: comments, character
/// literals and include lines are passed over; escapes (\n, \xHH, \uHHHH) are decoded.
std::vector<Found> LiteralCharacters(const std::string& text, const std::string& file) {
    std::vector<Found> found;
    int line = 1;
    auto at = [&] {
        std::string where = file;
        where += ':';
        where += std::to_string(line);
        return where;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n')
                ++i;
            --i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            for (i += 2; i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/'); ++i)
                line += text[i] == '\n';
            ++i;
        } else if (c == '#' && text.compare(i, 8, "#include") == 0) {
            while (i < text.size() && text[i] != '\n')
                ++i;
            --i;
        } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1])))) {
            // A character literal (not a digit separator).
            for (++i; i < text.size() && text[i] != '\''; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == 'R' && i + 1 < text.size() && text[i + 1] == '"') {
            const size_t open = text.find('(', i);
            std::string close = ")";
            close += text.substr(i + 2, open - i - 2);
            close += '"';
            const size_t end = text.find(close, open);
            std::string body = text.substr(open + 1, end - open - 1);
            for (char32_t cp : CodePoints(body)) {
                found.push_back({cp, at()});
                line += cp == U'\n';
            }
            i = end + close.size() - 1;
        } else if (c == '"') {
            std::string body;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] != '\\') {
                    body += text[i];
                    continue;
                }
                const char e = text[++i];
                if (e == 'u' || e == 'U') {
                    const int digits = e == 'u' ? 4 : 8;
                    Utf8(static_cast<char32_t>(std::stoul(text.substr(i + 1, digits), nullptr, 16)), &body);
                    i += digits;
                } else if (e == 'x') {
                    size_t n = 0;
                    const unsigned long v = std::stoul(text.substr(i + 1, 2), &n, 16);
                    body += static_cast<char>(v);
                    i += n;
                } else if (e == 'n') {
                    body += '\n';
                } else if (e == 't') {
                    body += ' ';
                } else if (e == '\n') {
                    ++line;
                } else {
                    body += e;
                }
            }
            for (char32_t cp : CodePoints(body))
                found.push_back({cp, at()});
        }
    }
    return found;
}

/// Every character of the game's texts with where it first occurs, from the sources under src/.
std::map<char32_t, std::string> GameCharacters() {
    std::map<char32_t, std::string> all;
    const std::filesystem::path root = std::filesystem::path(QUADRANT_SOURCE_DIR) / "src";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string file = std::filesystem::relative(entry.path(), root).string();
        for (const Found& f : LiteralCharacters(text.str(), file))
            all.emplace(f.c, f.where);
    }
    return all;
}

std::string Hex(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

TEST(Glyphs, TheScanReadsLiteralsAndNothingElse) {
    const std::string source =
        "// a comment with \u00e9 is not shown\n"
        "const char* a = \"Leaving \\u2014 back\"; char b = '\\u00ff';\n"
        "/* \u2192 */ int n = 1'000; const char* c = \"\u00d7\\n\";\n";
    std::string seen;
    for (const Found& f : LiteralCharacters(source, "x.cpp")) {
        if (f.c < 0x80) continue;
        seen += Hex(f.c);
        seen += '@';
        seen += f.where;
        seen += ' ';
    }
    EXPECT_EQ(seen, "U+2014@x.cpp:2 U+00D7@x.cpp:3 ");
}

TEST(Glyphs, EveryCharacterOfTheGamesTextsIsInTheAtlasRanges) {
    const std::map<char32_t, std::string> all = GameCharacters();
    ASSERT_GT(all.size(), 60u) << "the scan found the game's texts";
    for (const auto& [c, where] : all) {
        // Control bytes of binary formats and the byte-order mark that file readers strip: never drawn.
        if ((c < 0x20 && c != U'\n') || c == 0xFEFF) continue;
        EXPECT_TRUE(Glyphs::Covered(c))
            << Hex(c) << " first used at " << where << " is not in platform/gui/GlyphRanges.inc";
    }
}

TEST(Glyphs, TheFontHoldsAGlyphForEveryCharacterOfTheRanges) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the font file is the page's, not node's";
#else
    ImGui::CreateContext();
    std::string error;
    ASSERT_TRUE(GuiBackend::BuildFonts(1.0f, &error)) << error;
    const ImFont* font = GuiBackend::FontFor(26.0f);
    ASSERT_NE(font, nullptr);
    for (const auto& [c, where] : GameCharacters()) {
        if (c < 0x20 || c == 0xFEFF) continue;
        EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
            << Hex(c) << " (" << where << ") has no glyph in the atlas";
    }
    ImGui::DestroyContext();
#endif
}

}  // namespace
}  // namespace qd::test
