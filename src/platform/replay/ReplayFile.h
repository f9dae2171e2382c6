// A replay: everything needed to play one battle again exactly. The header names the build that
// recorded it, the scene, the random generator's state and the clock where the battle began, the
// stored settings that shape it, and how it ended; then one record per frame: the frame time and the
// input state the game read (keys, mouse, gamepad, touches), and the controls the player operated.
//
// The file: "QDREPLAY" and the format version; the header's length and bytes; the frame records'
// length uncompressed and compressed, and the records compressed with zlib; then a CRC-32 of every
// byte before it. Records are deltas of the frame before, so an idle frame is one byte before
// compression. A file of another format version, from another build, cut short, with any byte
// changed, holding a record that does not decode, or carrying a value the game could not have
// recorded (a clock, frame time or input that is not finite or out of range; more frames or record
// bytes than its own length can hold; a setting or scene the header rule refuses) is refused whole
// with a one-line reason.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/Input.h"

namespace qd::Replay {

inline constexpr uint32_t kFormatVersion = 2;
/// The largest replay read (about four hours of play).
inline constexpr long kMaxFileBytes = 64L << 20;

/// This build's identity: the kind of build and a hash of its sources.
std::string_view BuildId();

/// A stored setting as the battle read it.
struct Setting {
    std::string key;
    bool isFloat = false;
    int intValue = 0;
    float floatValue = 0.0f;
};

enum class Outcome : uint8_t { None, Victory, Defeat };

/// A named number the game keeps with the battle's outcome (what the player did, for the list of
/// replays); this layer only carries them.
struct Tally {
    std::string key;
    int64_t value = 0;
    bool operator==(const Tally&) const = default;
};
inline constexpr size_t kMaxTallies = 128;

struct Header {
    std::string build;  // BuildId() of the build that recorded it
    std::string scene;
    int64_t date = 0;  // seconds since 1970 (UTC) when the battle began
    // The battle's start, as its first frame found it.
    uint64_t randomState = 0;  // the generator just before the scene was built
    double startTime = 0.0;    // game time
    uint64_t startSteps = 0;   // frames the world had stepped
    uint64_t startFrames = 0;  // frames the run had run
    float timeScale = 1.0f;
    int width = 1280, height = 720;  // the game view, in pixels
    float uiScale = 1.0f;
    std::vector<Setting> settings;  // every stored setting the battle may read, cheats included
    // How it ended (as far as it went when written).
    Outcome outcome = Outcome::None;
    int32_t score = 0;
    uint32_t frames = 0;       // frame records
    double duration = 0.0;     // game time from the first frame to the last
    bool endsLeaving = false;  // the last frame is the one that left the battle's scene
    // The game's account of the battle, at most kMaxTallies. The header ends with them, and only
    // when there are any: a header without them is byte for byte one written before they were
    // kept, and reads as none.
    std::vector<Tally> tallies;
};

/// A control the player operated, named so a replay finds it again: the names of the object and
/// its parents from the root ("HUD/PausePanel/Resume"), and which of the live objects of that name
/// it was, in creation order.
struct Operation {
    enum class Phase : uint8_t { BeforeStep, AfterStep };
    Phase phase = Phase::AfterStep;
    uint8_t kind = 0;  // UiOperation::Kind
    std::string path;
    uint32_t ordinal = 0;
    float number = 0.0f;
    int32_t index = 0;
    std::string text;
    Vec2 point{0.0f};  // a click's point on the screen
};

/// One frame as the game read it.
struct Frame {
    float dt = 0.0f;
    Input::State input;
    std::vector<Operation> operations;
};

/// The game's own rule for what a header may carry (its settings and its scene), which this layer
/// does not know: "" when the header is allowed, else what is wrong, as the end of a one-line reason
/// ("its setting 'UnitCap' is 99, not ..."), any quoted file content escaped. Set once at start-up
/// (and by tests); Reader::Open and Reader::ReadHeader apply it. Must not keep the header.
using HeaderRule = std::string (*)(const Header& header);
void SetHeaderRule(HeaderRule rule);
/// The rule SetHeaderRule set, or none (the start-of-process state).
HeaderRule CurrentHeaderRule();

/// Copies what a replay records of the input state (everything the game reads: not the pointer's
/// lock and visibility, which the game itself sets). Allocates nothing once the touches' storage
/// has grown.
void CopyRecordedInput(const Input::State& from, Input::State* to);

/// Collects frames in memory during a battle, in big chunks so that a frame allocates nothing once
/// play is under way, and makes the file when asked.
class Recorder {
  public:
    Recorder();
    /// Forgets every frame: a new battle.
    void Clear();
    /// Appends a frame: `dt` as the world was stepped, `input` as the game read it.
    void Add(float dt, const Input::State& input, std::span<const Operation> operations);
    uint32_t Frames() const { return frames_; }
    /// Bytes of frame records before compression.
    size_t RecordBytes() const { return records_.size(); }
    /// The whole file for `header` (its `frames` set from the records).
    std::string Encode(Header header) const;

  private:
    std::vector<uint8_t> records_;
    Frame last_;  // the previous frame, for the deltas
    uint32_t frames_ = 0;
};

/// Reads a replay file: checks it whole, then hands out its frames in order.
class Reader {
  public:
    /// Takes the file's bytes and checks everything it carries: the format, the build, every
    /// frame, every value and the header rule. False with a one-line reason (any file content in it
    /// escaped) when the file is not a replay of this format version and this build, is damaged or
    /// carries a value out of range; then the reader holds nothing. Unpacks no more than the file's
    /// length can hold, before anything of the claimed size is allocated.
    bool Open(std::string_view bytes, std::string* error);
    /// Only the header, for listing replays: the same checks except the build's, and no frames.
    static bool ReadHeader(std::string_view bytes, Header* header, std::string* error);

    const Header& GetHeader() const { return header_; }
    /// The next frame into `*frame` (written over in place, so that playing allocates nothing);
    /// false after the last.
    bool Next(Frame* frame);
    /// Back to the first frame.
    void Rewind();
    uint32_t FramesRead() const { return read_; }

  private:
    Header header_;
    std::vector<uint8_t> records_;
    size_t cursor_ = 0;
    uint32_t read_ = 0;
    Frame last_;
};

}  // namespace qd::Replay
