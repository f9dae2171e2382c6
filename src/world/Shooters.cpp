// A short table, searched only when a shooter first fires (each caches its number after that).
#include "world/Shooters.h"

#include <deque>

namespace qd::Shooters {
namespace {

constexpr size_t kMost = 4096;  // far more names than any battle has

std::deque<Shooter>& Table() {
    static std::deque<Shooter> table;  // a deque: entries stay where they are as it grows
    return table;
}

}  // namespace

uint16_t Id(Kind kind, std::string_view name) {
    std::deque<Shooter>& table = Table();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].kind == kind && table[i].name == name) return static_cast<uint16_t>(i + 1);
    }
    if (table.size() >= kMost) return 0;
    table.push_back(Shooter{kind, std::string(name)});
    return static_cast<uint16_t>(table.size());
}

const Shooter* Find(uint16_t id) {
    const std::deque<Shooter>& table = Table();
    if (id == 0 || id > table.size()) return nullptr;
    return &table[id - 1u];
}

std::string_view KindName(Kind kind) {
    switch (kind) {
        case Kind::Unit:
            return "unit";
        case Kind::HardPoint:
            return "hardpoint";
        case Kind::Player:
            return "player";
    }
    return "unit";
}

}  // namespace qd::Shooters
