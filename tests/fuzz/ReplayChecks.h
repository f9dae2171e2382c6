// What both replay fuzzers check of the reader: no crash, no hang (libFuzzer's -timeout), no more
// memory held at once than a bound drawn from the file's size, a header and frames that ReadHeader
// and Open agree on; and, once the reader validates what it reads, every value of an accepted replay
// finite, its settings in the table's ranges, its scene known, its frame times within the clamp of
// live play, and every refusal one line.
//
// QUADRANT_FUZZ_REPLAY_VALUES=0 in the environment checks only the first group (for a reader that
// does not validate its values yet); unset or 1, all of it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <sanitizer/allocator_interface.h>

#include "FuzzSupport.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/replay/ReplayFile.h"
#include "platform/storage/Storage.h"
#include "scenes/Scenes.h"
#include "world/ReplayRules.h"
#include "world/Vocabulary.h"

namespace qd::fuzz {

// --- memory held while the reader works --------------------------------------------------------

inline int64_t heldNow = 0;   // bytes allocated and not yet freed since Begin
inline int64_t heldMost = 0;  // the most of them at any moment
inline bool watching = false;

inline void OnMalloc(const volatile void*, size_t size) {
    if (!watching) return;
    heldNow += static_cast<int64_t>(size);
    if (heldNow > heldMost) heldMost = heldNow;
}
inline void OnFree(const volatile void* p) {
    if (watching && p) heldNow -= static_cast<int64_t>(__sanitizer_get_allocated_size(p));
}

/// The most memory the reader may hold at once for a file of `bytes`: deflate expands at most
/// about 1032 to 1, so the frames of an honest file fit in 1100 times its size; the rest is a
/// fixed allowance for the header, one frame and the reader's own.
inline int64_t HeldBound(size_t bytes) {
    return 1100 * static_cast<int64_t>(bytes) + (1 << 20);
}

class MemoryWatch {
  public:
    MemoryWatch() {
        heldNow = heldMost = 0;
        watching = true;
    }
    ~MemoryWatch() { watching = false; }
    int64_t Most() const { return heldMost; }
};

// --- set-up --------------------------------------------------------------------------------------

inline bool CheckValues() {
    const char* v = std::getenv("QUADRANT_FUZZ_REPLAY_VALUES");
    return !v || std::string_view(v) != "0";
}

inline void SetUpReplayFuzzing() {
    Log::SetQuiet(true);
    RegisterScenes();  // the known scenes
    Settings::SetValueRule(&SettingValueAllowed);
    InstallReplayRules();  // the game's rule for what a replay may carry
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}

// --- the reader's results ----------------------------------------------------------------------

inline bool Finite(float f) {
    return std::isfinite(f);
}

inline void CheckAcceptedHeader(const Replay::Header& h) {
    FUZZ_CHECK(World::HasScene(h.scene));
    FUZZ_CHECK(std::isfinite(h.startTime) && std::isfinite(h.duration));
    FUZZ_CHECK(Finite(h.timeScale) && Finite(h.uiScale));
    for (const Replay::Setting& s : h.settings) {
        const double v = s.isFloat ? s.floatValue : s.intValue;
        FUZZ_CHECK(std::isfinite(v));
        FUZZ_CHECK(SettingValueAllowed(s.key, s.isFloat, v));
    }
}

// The clamp of live play: a frame's time is never negative and never more than 0.1 s.
inline void CheckAcceptedFrame(const Replay::Frame& f) {
    FUZZ_CHECK(Finite(f.dt) && f.dt >= 0.0f && f.dt <= 0.1f);
    const Input::State& s = f.input;
    FUZZ_CHECK(Finite(s.horizontal) && Finite(s.vertical) && Finite(s.mouseX) && Finite(s.mouseY));
    for (const float a : s.joystickAxes)
        FUZZ_CHECK(Finite(a));
    for (const Touch& t : s.touches)
        FUZZ_CHECK(Finite(t.position.x) && Finite(t.position.y));
    for (const Replay::Operation& op : f.operations)
        FUZZ_CHECK(Finite(op.number) && Finite(op.point.x) && Finite(op.point.y));
}

/// Reads `file` as the game does (the library's header, then the whole replay, then every frame)
/// and checks all of the above.
inline void ReadAndCheck(std::string_view file) {
    const bool values = CheckValues();
    Replay::Header listed;
    std::string listError;
    bool listedOk;
    {
        MemoryWatch memory;
        listedOk = Replay::Reader::ReadHeader(file, &listed, &listError);
        FUZZ_CHECK(memory.Most() <= HeldBound(file.size()));
    }
    if (!listedOk && values) FUZZ_CHECK(OneLine(listError));

    Replay::Reader reader;
    std::string error;
    bool opened;
    {
        MemoryWatch memory;
        opened = reader.Open(file, &error);
        FUZZ_CHECK(memory.Most() <= HeldBound(file.size()));
    }
    if (!opened) {
        if (values) FUZZ_CHECK(OneLine(error));
        return;
    }
    // Whatever Open takes, the library lists with the same header.
    FUZZ_CHECK(listedOk);
    const Replay::Header& h = reader.GetHeader();
    FUZZ_CHECK(h.build == Replay::BuildId() && listed.build == h.build && listed.scene == h.scene);
    FUZZ_CHECK(listed.frames == h.frames && listed.settings.size() == h.settings.size());
    FUZZ_CHECK(listed.tallies == h.tallies && h.tallies.size() <= Replay::kMaxTallies);
    if (values) CheckAcceptedHeader(h);

    Replay::Frame frame;
    uint32_t frames = 0;
    while (reader.Next(&frame)) {
        ++frames;
        if (values) CheckAcceptedFrame(frame);
    }
    FUZZ_CHECK(frames == h.frames && reader.FramesRead() == h.frames);
}

}  // namespace qd::fuzz
