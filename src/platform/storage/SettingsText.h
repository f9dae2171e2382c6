// The settings file's text, apart from the file itself: reading its lines into values and writing
// values back as lines. The store (Storage.h) reads and writes the file through these.
//
// The text is one header line, then one "int KEY=VALUE" or "float KEY=VALUE" line per key.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qd::SettingsText {

using Value = std::variant<int, float>;
using Values = std::map<std::string, Value, std::less<>>;

/// Reads every well-formed line of `text` into `out` (a later line for a key wins). A value must be
/// finite and taken by Settings::ValueAllowed. Each damaged line is described in `damaged`, when
/// given, as one line of text ("line 3 'int UnitCap=abc'"). The header is optional, so that a file
/// that lost it keeps its settings.
void Parse(std::string_view text, Values* out, std::vector<std::string>* damaged);

/// The whole text for `values`: the header, then one line per key in key order, each float in the
/// shortest form that reads back exactly.
std::string Serialise(const Values& values);

}  // namespace qd::SettingsText
