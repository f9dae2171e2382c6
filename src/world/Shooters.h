// Who fired a shot, as a small number the shot carries: a unit's or a hard point's name, or the
// player's weapon. A shot outlives the craft that fired it, so the name is kept here, not looked up
// on the shooter when the shot lands; the ship names what destroyed it from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qd::Shooters {

enum class Kind : uint8_t { Unit, HardPoint, Player };

struct Shooter {
    Kind kind = Kind::Unit;
    std::string name;
};

/// The number of a shooter of `kind` named `name` (the same every time it is asked), 0 once the
/// table is full. The first call for a name stores it; shooters cache their number, so a volley
/// allocates nothing.
uint16_t Id(Kind kind, std::string_view name);
/// The shooter of a number, or nullptr for 0 and numbers never handed out.
const Shooter* Find(uint16_t id);
/// How the event log writes a kind: "unit", "hardpoint", "player".
std::string_view KindName(Kind kind);

}  // namespace qd::Shooters
