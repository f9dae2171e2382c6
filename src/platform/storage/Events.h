// The run's event log: one JSON object per line, each with the game time "t" and the event's
// "type", then the event's own fields, e.g.
//   {"t":12.5000,"type":"door_opened","door":"North","locked":false,"opened_by":3}
// The log is written only while a file is open (the command line's --events FILE); otherwise Emit
// returns at once without formatting or allocating anything. Each line is flushed as it is written,
// so a run that is killed keeps every event up to that moment.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace qd::Events {

/// One entry of a field that is an object of named whole numbers, {"a":1,"b":2}.
struct Count {
    std::string_view name;
    int64_t value = 0;
};

/// One named, typed field of an event. Strings are viewed, not copied: they need only outlive Emit.
struct Field {
    enum class Kind { Int, Float, Bool, String, Null, Counts };

    template <std::integral T>
    requires(!std::same_as<T, bool>) Field(std::string_view k, T v)
        : key(k), kind(Kind::Int), i(static_cast<int64_t>(v)) {}
    template <std::floating_point T>
    Field(std::string_view k, T v)
        : key(k), kind(Kind::Float), f(static_cast<double>(v)), isSingle(sizeof(T) == 4) {}
    Field(std::string_view k, bool v) : key(k), kind(Kind::Bool), b(v) {}
    Field(std::string_view k, std::string_view v) : key(k), kind(Kind::String), s(v) {}
    Field(std::string_view k, const char* v) : key(k), kind(Kind::String), s(v ? v : "") {}
    Field(std::string_view k, const std::string& v) : key(k), kind(Kind::String), s(v) {}
    Field(std::string_view k, std::nullptr_t) : key(k), kind(Kind::Null) {}
    Field(std::string_view k, std::span<const Count> v) : key(k), kind(Kind::Counts), counts(v) {}

    std::string_view key;
    Kind kind;
    int64_t i = 0;
    double f = 0.0;
    bool isSingle = false;  // a float prints as its shortest single-precision form
    bool b = false;
    std::string_view s;
    std::span<const Count> counts;  // viewed, as strings are
};

/// Opens (creates or truncates) the log file. False with a one-line reason when it cannot be opened;
/// a log already open is closed first either way.
bool Open(const std::string& path, std::string* error = nullptr);
/// Flushes and closes the log; later events are dropped.
void Close();
bool IsOpen();
/// True once a line could not be written (a full disk) since the log was opened. The first failure
/// is reported on standard error as one line; the lines after it are dropped.
bool WriteFailed();

/// While held, Emit writes nothing (a replay watched from the game's screens: its battle is not
/// the run's). The log stays open; releasing it writes the run's events again.
void Hold(bool held);
bool Held();

/// Writes one event at the current game time. A no-op when no log is open or the log is held.
void Emit(std::string_view type, std::initializer_list<Field> fields = {});

/// Appends `text` to `out` as a JSON string literal, quotes included (invalid UTF-8 becomes U+FFFD).
void AppendJsonString(std::string* out, std::string_view text);

/// Lines written since the log was opened (tools and tests).
uint64_t LinesWritten();
/// Start-of-process state: closed, no line written, no failure. Tests, between cases.
void Reset();
bool AtStart();

}  // namespace qd::Events
