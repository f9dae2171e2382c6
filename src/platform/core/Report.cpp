/*
 * Keeps the extra fields in a vector searched from the front, so a key set again changes its value
 * but keeps its place in the line.
 */
#include "platform/core/Report.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace qd::Report {
namespace {
std::vector<std::pair<std::string, std::string>> fields;
}

void Set(std::string_view key, std::string value) {
    for (auto& [k, v] : fields) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    fields.emplace_back(std::string(key), std::move(value));
}

void Clear() {
    fields.clear();
}

bool AtStart() {
    return fields.empty();
}

std::string SummaryLine(std::string_view scene, unsigned long long frames, double gameTime) {
    char buf[96];
    std::snprintf(buf, sizeof buf, " frames=%llu time=%.3f", frames, gameTime);
    // ENGINE_APP_ID must be a string literal: it is joined to the next one at compile time.
    std::string line = ENGINE_APP_ID ": scene=" + std::string(scene) + buf;
    for (const auto& [k, v] : fields)
        line += " " + k + "=" + v;
    return line;
}

}  // namespace qd::Report
