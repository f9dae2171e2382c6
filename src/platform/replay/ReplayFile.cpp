// Index:
//   [bytes]    little-endian numbers, varints and strings in and out, every read bounds-checked
//   [header]
//   [frames]   the per-frame deltas
//   [file]     magic, version, lengths, zlib and the CRC-32
#include "platform/replay/ReplayFile.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace qd::Replay {
namespace {

constexpr char kMagic[8] = {'Q', 'D', 'R', 'E', 'P', 'L', 'A', 'Y'};
// Recorder::Add cuts its lists and strings to these limits and the parsers refuse anything larger,
// so lowering one makes files recorded before the change unreadable.
constexpr size_t kMaxTouches = 32;
constexpr size_t kMaxJoysticks = 16;
constexpr size_t kMaxOperations = 64;
constexpr size_t kMaxSettings = 64;
constexpr size_t kMaxName = 1024;
constexpr size_t kMaxText = 4096;
constexpr uint8_t kLastKind = 5;  // UiOperation::Kind::Dropdown
// Deflate at the fastest level, which the recorder uses, packs the most compressible records (a
// battle left idle: one byte a frame) about 230 to 1; a file that claims to unpack to more than
// twice that (plus a megabyte, for short files) was not made by the recorder. Our records never
// exceed a quarter gigabyte.
constexpr uint64_t kMostPacked = 512;
constexpr uint64_t kPackedAllowance = 1u << 20;
constexpr uint64_t kMaxRecordBytes = 256u << 20;
// The header's clock and view: the game's clock runs at 0 (stopped) or 1; a battle begins, and
// lasts, within about thirty years of game time (far beyond that a due time plus a period reads as
// the same time); the view's scale is the window's (0.25 to 4) times the HUD's (0.75 to 1.5).
constexpr double kMaxTimeScale = 1.0;
constexpr double kMaxStartTime = 1e9;
constexpr double kMinUiScale = 0.125, kMaxUiScale = 8.0;

// Null means no extra check. When set, Split calls it last, on a header that has passed the
// built-in checks.
HeaderRule headerRule = nullptr;

// --- [bytes] ---------------------------------------------------------------------------------------

template <class Buffer>
class Out {
  public:
    // Appends to a buffer it does not own, which has to outlive it. It is a template because the
    // file is built in a string and the frame records in a byte vector.
    explicit Out(Buffer* b) : b_(b) {}
    void U8(uint8_t v) { b_->push_back(static_cast<typename Buffer::value_type>(v)); }
    // Shifting puts the lowest byte first whatever the machine's own byte order, and In::U32 puts
    // it back the same way.
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i)
            U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Seven bits a byte, lowest group first, with the top bit set while more follow: 300 becomes
    // 0xAC 0x02, and anything below 128, zero included, takes one byte.
    void Var(uint64_t v) {
        while (v >= 0x80) {
            U8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        U8(static_cast<uint8_t>(v));
    }
    // Folds the sign into the lowest bit so that small negative numbers stay short: 3 becomes 6
    // and -3 becomes 5. Without it -3 would take the full ten bytes.
    void Signed(int64_t v) { Var((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
    // Writes the bit pattern, not a rounded text form, so playback gets exactly the number the
    // game read, down to the sign of a zero.
    void F32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    void F64(double d) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        U64(u);
    }
    void Str(std::string_view s) {
        Var(s.size());
        for (char c : s)
            U8(static_cast<uint8_t>(c));
    }

  private:
    Buffer* b_;
};

// Reads what Out wrote, from bytes it does not own. A failure sticks: the position jumps to the
// end and later reads give 0, so a caller may read several fields and test ok() once afterwards.
// AtEnd() is also true after a failure and so proves nothing without ok().
class In {
  public:
    In(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool ok() const { return ok_; }
    bool AtEnd() const { return at_ == n_; }
    size_t At() const { return at_; }
    uint8_t U8() {
        if (at_ >= n_) return Fail();
        return p_[at_++];
    }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(U8()) << (8 * i);
        return v;
    }
    uint64_t U64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(U8()) << (8 * i);
        return v;
    }
    uint64_t Var() {
        uint64_t v = 0;
        // At most ten bytes, at shifts 0 to 63; a tenth byte that still asks for more fails. If
        // the input runs out midway, the part read so far is returned and only ok() tells that it
        // is incomplete.
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = U8();
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        return Fail();
    }
    int64_t Signed() {
        const uint64_t u = Var();
        // Undoes Out::Signed: 5 gives 2 ^ -1, which is -3, and 6 gives 3 ^ 0, which is 3.
        return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
    }
    float F32() {
        const uint32_t u = U32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    double F64() {
        const uint64_t u = U64();
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    /// A count of at most `max`.
    size_t Count(size_t max) {
        // Even when the input runs out, the result is no larger than max, so a caller may resize
        // by it before testing ok().
        const uint64_t v = Var();
        if (v > max) return Fail();
        return static_cast<size_t>(v);
    }
    void Str(std::string* s, size_t max) {
        const size_t len = Count(max);
        // Compares with the bytes left instead of adding len to the position; at_ is at most n_,
        // so the subtraction cannot wrap.
        if (!ok_ || len > n_ - at_) {
            Fail();
            s->clear();
            return;
        }
        s->assign(reinterpret_cast<const char*>(p_ + at_), len);
        at_ += len;
    }
    // The returned 0 converts to each reader's own result type, which lets them write return
    // Fail().
    uint8_t Fail() {
        ok_ = false;
        at_ = n_;
        return 0;
    }

  private:
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
    bool ok_ = true;
};

bool SameBits(float a, float b) {
    // With == a NaN would differ from itself and be written again each frame, while a change from
    // 0.0 to -0.0 would be missed.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// "" when `v` lies in [lo, hi], else what is wrong with it ("its time scale is inf, not ...").
std::string OutOfRange(const char* what, double v, double lo, double hi) {
    if (std::isfinite(v) && v >= lo && v <= hi) return {};
    return std::string(what) + " is " + Number(v) + ", not a number from " + Number(lo) + " to " + Number(hi);
}

std::string NotFinite(const char* what, float v) {
    if (std::isfinite(v)) return {};
    return std::string(what) + " is " + Number(v) + ", not a finite number";
}

// --- [header] --------------------------------------------------------------------------------------

void WriteHeader(Out<std::string>& o, const Header& h) {
    // The fields carry no tags, so this order is the format itself: ParseHeader has to read the
    // same fields in the same sequence, and a change to one needs the same change in the other.
    o.Str(h.build);
    o.Str(h.scene);
    o.U64(static_cast<uint64_t>(h.date));
    o.U64(h.randomState);
    o.F64(h.startTime);
    o.U64(h.startSteps);
    o.U64(h.startFrames);
    o.F32(h.timeScale);
    o.Signed(h.width);
    o.Signed(h.height);
    o.F32(h.uiScale);
    o.Var(h.settings.size());
    for (const Setting& s : h.settings) {
        o.Str(s.key);
        o.U8(s.isFloat ? 1 : 0);
        if (s.isFloat)
            o.F32(s.floatValue);
        else
            o.Signed(s.intValue);
    }
    o.U8(static_cast<uint8_t>(h.outcome));
    o.Signed(h.score);
    o.Var(h.frames);
    o.F64(h.duration);
    o.U8(h.endsLeaving ? 1 : 0);
    // Without tallies not even a zero count is written. The header just ends here, which is how
    // ParseHeader tells that there are none.
    if (h.tallies.empty()) return;
    const size_t count = std::min(h.tallies.size(), kMaxTallies);
    o.Var(count);
    for (size_t i = 0; i < count; ++i) {
        o.Str(std::string_view(h.tallies[i].key).substr(0, kMaxName));
        o.Signed(h.tallies[i].value);
    }
}

bool ParseHeader(In& in, Header* h) {
    in.Str(&h->build, kMaxName);
    in.Str(&h->scene, kMaxName);
    h->date = static_cast<int64_t>(in.U64());
    h->randomState = in.U64();
    h->startTime = in.F64();
    h->startSteps = in.U64();
    h->startFrames = in.U64();
    h->timeScale = in.F32();
    const int64_t width = in.Signed(), height = in.Signed();
    // Tested in 64 bits, before the narrowing to int could turn a huge number into a plausible
    // one. A header that has already run out reads 0 here and is refused too.
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return false;
    h->width = static_cast<int>(width);
    h->height = static_cast<int>(height);
    h->uiScale = in.F32();
    const size_t settings = in.Count(kMaxSettings);
    h->settings.clear();
    for (size_t i = 0; i < settings && in.ok(); ++i) {
        Setting s;
        in.Str(&s.key, kMaxName);
        const uint8_t isFloat = in.U8();
        // A flag byte must be exactly 0 or 1; it also decides whether a float or a varint follows,
        // so a wrong one would misread the rest of the header.
        if (isFloat > 1) return false;
        s.isFloat = isFloat == 1;
        if (s.isFloat) {
            s.floatValue = in.F32();
        } else {
            const int64_t v = in.Signed();
            if (v < INT32_MIN || v > INT32_MAX) return false;
            s.intValue = static_cast<int>(v);
        }
        h->settings.push_back(std::move(s));
    }
    const uint8_t outcome = in.U8();
    // Checked before the cast so that no value outside the enum gets in. Defeat serves as the
    // highest one; an outcome numbered above it would be refused until this bound moves.
    if (outcome > static_cast<uint8_t>(Outcome::Defeat)) return false;
    h->outcome = static_cast<Outcome>(outcome);
    const int64_t score = in.Signed();
    const uint64_t frames = in.Var();
    if (score < INT32_MIN || score > INT32_MAX || frames > UINT32_MAX) return false;
    h->score = static_cast<int32_t>(score);
    h->frames = static_cast<uint32_t>(frames);
    h->duration = in.F64();
    const uint8_t leaving = in.U8();
    if (leaving > 1) return false;
    h->endsLeaving = leaving == 1;
    h->tallies.clear();
    if (in.ok() && !in.AtEnd()) {
        // The game's account, in a header that has one.
        const size_t tallies = in.Count(kMaxTallies);
        if (tallies == 0) return false;  // a block is written only with something in it
        for (size_t i = 0; i < tallies && in.ok(); ++i) {
            Tally t;
            in.Str(&t.key, kMaxName);
            t.value = in.Signed();
            h->tallies.push_back(std::move(t));
        }
    }
    // Both tests are needed: leftover bytes mean the header was not understood, and a failed read
    // also ends up at the end.
    return in.ok() && in.AtEnd();
}

// What is wrong with the header's clock and view, or "".
std::string HeaderValueProblem(const Header& h) {
    // The first problem found is the one reported; the later checks are skipped once p holds text.
    std::string p = OutOfRange("its start time", h.startTime, 0.0, kMaxStartTime);
    if (p.empty()) p = OutOfRange("its time scale", h.timeScale, 0.0, kMaxTimeScale);
    if (p.empty()) p = OutOfRange("its view scale", h.uiScale, kMinUiScale, kMaxUiScale);
    if (p.empty()) p = OutOfRange("its length", h.duration, 0.0, kMaxStartTime);
    return p;
}

// --- [frames] --------------------------------------------------------------------------------------

enum : uint8_t {
    // Each record starts with one byte of these flags, and the parts it names follow in the order
    // listed here. A frame in which nothing changed is a single zero byte. All eight bits are
    // taken, so a further part would need a change of format.
    kDt = 0x01,
    kAxes = 0x02,
    kMouse = 0x04,
    kBits = 0x08,
    kJoystickAxes = 0x10,
    kTouches = 0x20,
    kJoystickNames = 0x40,
    kOperations = 0x80,
};

// Covers bits 0 to 56. ParseFrame refuses anything above them, so a new flag has to raise this
// number together with its lines in Bits and SetBits.
constexpr int kInputBits = 57;  // the input state's flags a record's bits carry

// Bits 0 to 6 hold single flags, 7 to 26 the joystick buttons held, 27 to 46 the buttons that went
// down, and 47 to 56 further single flags. The positions are part of the file format, so a flag
// cannot move without changing what recorded files mean.
uint64_t Bits(const Input::State& s) {
    uint64_t b = 0;
    b |= s.fire1 ? 1u : 0u;
    b |= (s.fireBtn ? 1u : 0u) << 1;
    b |= (s.escape ? 1u : 0u) << 2;
    b |= (s.escapeDown ? 1u : 0u) << 3;
    b |= (s.rightMouseDown ? 1u : 0u) << 4;
    b |= (s.mousePresent ? 1u : 0u) << 5;
    b |= (s.focusLost ? 1u : 0u) << 6;
    uint64_t held = 0, down = 0;
    // Runs downwards so that button 0 ends up in the lowest bit. After the shifts in the return,
    // button 3 sits at bit 10 when held and at bit 30 when it went down.
    for (int i = 19; i >= 0; --i) {
        held = (held << 1) | (s.joystickButtons[i] ? 1u : 0u);
        down = (down << 1) | (s.joystickButtonsDown[i] ? 1u : 0u);
    }
    // The 64-bit literals matter from here on: shifting a 32-bit value by 32 or more is undefined.
    b |= (s.nextTargetDown ? 1ull : 0ull) << 47;
    b |= (s.backKeyDown ? 1ull : 0ull) << 48;
    b |= (s.padBackDown ? 1ull : 0ull) << 49;
    b |= (s.rollLeft ? 1ull : 0ull) << 50;
    b |= (s.rollRight ? 1ull : 0ull) << 51;
    // Added after the first replays: a replay from before them reads these as never pressed.
    b |= (s.boostKey ? 1ull : 0ull) << 52;
    b |= (s.boostBtn ? 1ull : 0ull) << 53;
    b |= (s.cameraDown ? 1ull : 0ull) << 54;
    b |= (s.throttleStopDown ? 1ull : 0ull) << 55;
    b |= (s.lastAttackerDown ? 1ull : 0ull) << 56;
    return b | (held << 7) | (down << 27);
}

// The inverse of Bits: it overwrites all the flags that Bits packs, clearing those whose bit is 0,
// and leaves the rest of the state alone.
void SetBits(Input::State* s, uint64_t b) {
    s->fire1 = b & 1;
    s->fireBtn = (b >> 1) & 1;
    s->escape = (b >> 2) & 1;
    s->escapeDown = (b >> 3) & 1;
    s->rightMouseDown = (b >> 4) & 1;
    s->mousePresent = (b >> 5) & 1;
    s->focusLost = (b >> 6) & 1;
    for (int i = 0; i < 20; ++i) {
        s->joystickButtons[i] = (b >> (7 + i)) & 1;
        s->joystickButtonsDown[i] = (b >> (27 + i)) & 1;
    }
    s->nextTargetDown = (b >> 47) & 1;
    s->backKeyDown = (b >> 48) & 1;
    s->padBackDown = (b >> 49) & 1;
    s->rollLeft = (b >> 50) & 1;
    s->rollRight = (b >> 51) & 1;
    s->boostKey = (b >> 52) & 1;
    s->boostBtn = (b >> 53) & 1;
    s->cameraDown = (b >> 54) & 1;
    s->throttleStopDown = (b >> 55) & 1;
    s->lastAttackerDown = (b >> 56) & 1;
}

bool SameTouches(std::span<const Touch> a, std::span<const Touch> b) {
    // Order counts: the same touches listed in another order are a change and get written again,
    // so playback sees the list as the game did.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || !SameBits(a[i].position.x, b[i].position.x) ||
            !SameBits(a[i].position.y, b[i].position.y))
            return false;
    }
    return true;
}

// Reads one frame's deltas over `state` (the frame before), or fails.
bool ParseFrame(In& in, Frame* f) {
    // On entry f holds the frame before, and a part without its flag keeps that frame's value.
    // Records therefore have to be parsed in order, starting from a default Frame. On failure f
    // may be left half updated.
    const uint8_t flags = in.U8();
    Input::State& s = f->input;
    if (flags & kDt) f->dt = in.F32();
    if (flags & kAxes) {
        s.horizontal = in.F32();
        s.vertical = in.F32();
    }
    if (flags & kMouse) {
        s.mouseX = in.F32();
        s.mouseY = in.F32();
    }
    if (flags & kBits) {
        const uint64_t b = in.Var();
        if (b >> kInputBits) return false;
        SetBits(&s, b);
    }
    if (flags & kJoystickAxes) {
        // One bit per axis, with values following only for the set ones: a mask of 0x05 is
        // followed by axes 0 and 2.
        const uint8_t mask = in.U8();
        for (int i = 0; i < 8; ++i) {
            if (mask & (1u << i)) s.joystickAxes[i] = in.F32();
        }
    }
    if (flags & kTouches) {
        const size_t n = in.Count(kMaxTouches);
        // The list is sent whole, not touch by touch, so resizing also drops the fingers that were
        // lifted. Count keeps the size at 32 or less.
        s.touches.resize(n);
        for (size_t i = 0; i < n && in.ok(); ++i) {
            s.touches[i].id = static_cast<int>(in.Signed());
            s.touches[i].position.x = in.F32();
            s.touches[i].position.y = in.F32();
        }
    }
    if (flags & kJoystickNames) {
        const size_t n = in.Count(kMaxJoysticks);
        s.joystickNames.resize(n);
        for (size_t i = 0; i < n && in.ok(); ++i)
            in.Str(&s.joystickNames[i], kMaxName);
    }
    // Operations are events of one frame, not lasting state. Without this, a record that has none
    // would repeat those of the frame before.
    f->operations.clear();
    if (flags & kOperations) {
        const size_t n = in.Count(kMaxOperations);
        for (size_t i = 0; i < n && in.ok(); ++i) {
            Operation op;
            const uint8_t phase = in.U8();
            op.kind = in.U8();
            // Checked before the cast to Phase. The kind stays a plain byte here, so this is where
            // its range is enforced.
            if (phase > 1 || op.kind > kLastKind) return false;
            op.phase = static_cast<Operation::Phase>(phase);
            in.Str(&op.path, kMaxName);
            op.ordinal = static_cast<uint32_t>(in.Var());
            op.number = in.F32();
            op.index = static_cast<int32_t>(in.Signed());
            in.Str(&op.text, kMaxText);
            op.point.x = in.F32();
            op.point.y = in.F32();
            f->operations.push_back(std::move(op));
        }
    }
    // One test covers the reads above, because a failure in In sticks.
    return in.ok();
}

// What is wrong with a frame as it reads (its time, the input the game read), or "": the time
// must be one live play steps with (never more than the cap on a frame), and every number finite.
std::string FrameProblem(const Frame& f) {
    const Input::State& s = f.input;
    // The bound goes through CappedFrameTime so that it is the very value the cap gives for the
    // longest frame, not the bare constant.
    std::string p = OutOfRange("time", f.dt, 0.0, World::CappedFrameTime(World::kMaxFrameTime));
    if (p.empty()) p = NotFinite("horizontal axis", s.horizontal);
    if (p.empty()) p = NotFinite("vertical axis", s.vertical);
    if (p.empty()) p = NotFinite("mouse movement", s.mouseX);
    if (p.empty()) p = NotFinite("mouse movement", s.mouseY);
    // These loops see inherited values as well as those the record carried, since f is the whole
    // state after the delta.
    for (float axis : s.joystickAxes) {
        if (p.empty()) p = NotFinite("joystick axis", axis);
    }
    for (const Touch& t : s.touches) {
        if (p.empty()) p = NotFinite("touch position", t.position.x);
        if (p.empty()) p = NotFinite("touch position", t.position.y);
    }
    for (const Operation& op : f.operations) {
        if (p.empty()) p = NotFinite("control's value", op.number);
        if (p.empty()) p = NotFinite("control's point", op.point.x);
        if (p.empty()) p = NotFinite("control's point", op.point.y);
    }
    return p;
}

// Unpacks the records, which the file says are `size` bytes, growing the buffer only as bytes
// actually come out, so that a false claim never allocates what it claims.
bool Unpack(const uint8_t* packed, size_t packedSize, uint64_t size, std::vector<uint8_t>* out) {
    out->clear();
    // zlib counts available bytes in a uInt, so larger sizes would be cut by the casts below.
    if (packedSize > UINT32_MAX || size > UINT32_MAX) return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(packed);
    z.avail_in = static_cast<uInt>(packedSize);
    // Starts from the smaller of the claim and four times the packed size plus 64 KiB, then
    // doubles up to the claim. For 10,000 packed bytes claiming 1,000,000 the buffer goes 105,536,
    // 211,072, 422,144, 844,288, 1,000,000.
    out->resize(static_cast<size_t>(std::min<uint64_t>(size, 4 * static_cast<uint64_t>(packedSize) + 65536)));
    size_t have = 0;
    int result = Z_OK;
    for (;;) {
        if (have == out->size()) {
            if (have == size) break;  // every claimed byte is out
            out->resize(static_cast<size_t>(std::min<uint64_t>(size, 2 * static_cast<uint64_t>(have))));
        }
        // Set again on each round, because the resize may have moved the buffer.
        z.next_out = out->data() + have;
        z.avail_out = static_cast<uInt>(out->size() - have);
        const uInt room = z.avail_out;
        result = inflate(&z, Z_NO_FLUSH);
        // inflate lowers avail_out by what it wrote: with 1000 bytes of room and 200 left over,
        // 800 were added.
        have += room - z.avail_out;
        // Done, damaged, or out of packed bytes with room still to fill: the stream ends short.
        if (result != Z_OK || z.avail_out != 0) break;
    }
    // The last byte can come out while the stream's end marker and check value are still unread,
    // so inflate is called once more with one spare byte of room. An output byte landing there
    // shows that the stream holds more than it claimed. A recording with no frames claims 0 and
    // comes straight here.
    if (result == Z_OK && have == size) {  // the claim is out: the stream must end here
        uint8_t extra = 0;
        z.next_out = &extra;
        z.avail_out = 1;
        result = inflate(&z, Z_NO_FLUSH);
        if (z.avail_out == 0) result = Z_DATA_ERROR;  // more than claimed
    }
    // Needs the stream's proper end, exactly the claimed length and no packed bytes after it.
    const bool whole = result == Z_STREAM_END && have == size && z.avail_in == 0;
    // The loop is left only by break, so both good and damaged streams come through here and
    // zlib's memory is released.
    inflateEnd(&z);
    if (!whole) out->clear();
    return whole;
}

uint32_t Crc(const uint8_t* p, size_t n) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (n > 0) {
        // crc32 takes its length as a uInt, so a larger buffer goes through in pieces of up to 1
        // GiB, with the running value passed from one to the next.
        const uInt chunk = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
        crc = crc32(crc, p, chunk);
        p += chunk;
        n -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

// --- [file] ----------------------------------------------------------------------------------------

struct Parts {
    Header header;
    // Points into the bytes given to Split, so it is valid only while the caller keeps them.
    const uint8_t* compressed = nullptr;
    size_t compressedSize = 0;
    uint64_t recordSize = 0;
};

// The checks every read makes: the magic, the version, the lengths, the checksum, the header.
bool Split(std::string_view bytes, Parts* parts, std::string* error) {
    // The order of the checks decides the message: magic and version come before the checksum, so
    // a file of another format version is reported as that and not as damaged. The header is
    // parsed only once the checksum has matched.
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    if (n < sizeof kMagic + 4 || std::memcmp(p, kMagic, sizeof kMagic) != 0) {
        *error = "not a replay file";
        return false;
    }
    In in(p + sizeof kMagic, n - sizeof kMagic);
    const uint32_t version = in.U32();
    if (version != kFormatVersion) {
        *error = "a replay of format version " + std::to_string(version) + "; this build plays version " +
                 std::to_string(kFormatVersion);
        return false;
    }
    // The shortest possible file: 8 bytes of magic, then version, header length, unpacked size,
    // packed size and checksum at 4 each, 28 in all. Passing this keeps the subtractions below
    // from wrapping.
    if (n < sizeof kMagic + 4 + 4 + 4 + 4 + 4) {
        *error = "the replay is damaged (cut short)";
        return false;
    }
    // The last four bytes, lowest first, as Out::U32 wrote them.
    const uint32_t stored = static_cast<uint32_t>(p[n - 4]) | static_cast<uint32_t>(p[n - 3]) << 8 |
                            static_cast<uint32_t>(p[n - 2]) << 16 | static_cast<uint32_t>(p[n - 1]) << 24;
    const uint32_t headerSize = in.U32();
    // Magic, version and header length take 16 bytes. The 12 subtracted below are the two sizes
    // after the header and the checksum at the end.
    const size_t headerAt = sizeof kMagic + 8;
    // The lengths must add up to the file exactly; a file cut short fails here or at the checksum.
    if (headerSize > n - headerAt - 12) {
        *error = "the replay is damaged (cut short)";
        return false;
    }
    In tail(p + headerAt + headerSize, n - headerAt - headerSize - 4);
    const uint32_t recordSize = tail.U32();
    const uint32_t compressedSize = tail.U32();
    // A file of 100 bytes with a 30-byte header has to hold 100 - 16 - 30 - 12 = 42 packed bytes;
    // a byte more or less is refused.
    if (!tail.ok() || compressedSize != n - headerAt - headerSize - 12) {
        *error = "the replay is damaged (cut short)";
        return false;
    }
    // Covers all that precedes the checksum, the magic and the version included.
    if (Crc(p, n - 4) != stored) {
        *error = "the replay is damaged (its checksum does not match)";
        return false;
    }
    In head(p + headerAt, headerSize);
    if (!ParseHeader(head, &parts->header)) {
        *error = "the replay is damaged (its header does not read)";
        return false;
    }
    if (std::string problem = HeaderValueProblem(parts->header); !problem.empty()) {
        *error = "the replay is damaged (" + problem + ")";
        return false;
    }
    // Every frame record is at least a byte, and the records cannot unpack to more than the packed
    // bytes can hold: a claim beyond that is refused before anything of its size is allocated.
    const uint64_t mostUnpacked = std::min(kMaxRecordBytes, kMostPacked * compressedSize + kPackedAllowance);
    // A thousand packed bytes may claim at most 512,000 + 1,048,576 = 1,560,576 bytes. The product
    // is taken in 64 bits, so a large packed size cannot wrap it.
    if (recordSize > mostUnpacked) {
        *error = "the replay is damaged (it claims " + std::to_string(recordSize) +
                 " bytes of frames, more than " + std::to_string(compressedSize) + " packed bytes can hold)";
        return false;
    }
    // A record has at least its flag byte, so more frames than bytes is impossible.
    if (parts->header.frames > recordSize) {
        *error = "the replay is damaged (it claims " + std::to_string(parts->header.frames) + " frames in " +
                 std::to_string(recordSize) + " bytes)";
        return false;
    }
    if (headerRule) {
        if (std::string problem = headerRule(parts->header); !problem.empty()) {
            *error = "the replay is damaged (" + problem + ")";
            return false;
        }
    }
    // Skips the two size fields that follow the header.
    parts->compressed = p + headerAt + headerSize + 8;
    parts->compressedSize = compressedSize;
    parts->recordSize = recordSize;
    return true;
}

}  // namespace

// Applies to the whole process, to both ReadHeader and Open; null takes the rule away.
void SetHeaderRule(HeaderRule rule) {
    headerRule = rule;
}

HeaderRule CurrentHeaderRule() {
    return headerRule;
}

// Copies the part of the input that records carry and leaves other fields of the target as they
// are. Live input passed through this looks to the game as it will in playback. A new recorded
// field has to be added here, in Recorder::Add and in ParseFrame.
void CopyRecordedInput(const Input::State& from, Input::State* to) {
    to->horizontal = from.horizontal;
    to->vertical = from.vertical;
    to->mouseX = from.mouseX;
    to->mouseY = from.mouseY;
    std::memcpy(to->joystickAxes, from.joystickAxes, sizeof to->joystickAxes);
    // Going through Bits means that a flag the records do not pack is not copied either.
    SetBits(to, Bits(from));
    to->touches.assign(from.touches.begin(), from.touches.end());
    // Names rarely change, so comparing first avoids copying strings each frame.
    if (to->joystickNames != from.joystickNames) to->joystickNames = from.joystickNames;
}

// --- Recorder --------------------------------------------------------------------------------------

Recorder::Recorder() {
    records_.reserve(1u << 20);  // about half an hour of busy play before the first growth
    // Add keeps at most this many touches, so its assign stays within the reserved room and does
    // not allocate during play.
    last_.input.touches.reserve(kMaxTouches);
}

void Recorder::Clear() {
    records_.clear();
    last_ = Frame();
    // Assigning a new Frame can replace the touch list and its reserved room, so the room is asked
    // for again.
    last_.input.touches.reserve(kMaxTouches);
    frames_ = 0;
}

// Appends one record: first works out which parts differ from last_, then writes the flag byte and
// those parts in the order ParseFrame reads them. Lists over their limit are cut, so operations
// past the 64th in a frame are dropped.
void Recorder::Add(float dt, const Input::State& s, std::span<const Operation> operations) {
    Input::State& l = last_.input;
    uint8_t flags = 0;
    // The first record carries the frame time and the flags outright. Its other parts are deltas
    // from a default Frame, which is also where Reader starts.
    if (frames_ == 0 || !SameBits(dt, last_.dt)) flags |= kDt;
    if (!SameBits(s.horizontal, l.horizontal) || !SameBits(s.vertical, l.vertical)) flags |= kAxes;
    if (!SameBits(s.mouseX, l.mouseX) || !SameBits(s.mouseY, l.mouseY)) flags |= kMouse;
    if (frames_ == 0 || Bits(s) != Bits(l)) flags |= kBits;
    uint8_t axisMask = 0;
    for (int i = 0; i < 8; ++i) {
        if (!SameBits(s.joystickAxes[i], l.joystickAxes[i])) axisMask |= static_cast<uint8_t>(1u << i);
    }
    if (axisMask) flags |= kJoystickAxes;
    const size_t touches = std::min(s.touches.size(), kMaxTouches);
    const std::span<const Touch> shown(s.touches.data(), touches);
    // Compares the cut list, which is also what last_ keeps. With the full list, more than 32
    // steady touches would count as a change each frame.
    if (!SameTouches(shown, l.touches)) flags |= kTouches;
    const size_t joysticks = std::min(s.joystickNames.size(), kMaxJoysticks);
    bool namesChanged = joysticks != l.joystickNames.size();
    for (size_t i = 0; i < joysticks && !namesChanged; ++i)
        namesChanged = s.joystickNames[i] != l.joystickNames[i];
    if (namesChanged) flags |= kJoystickNames;
    const size_t ops = std::min(operations.size(), kMaxOperations);
    if (ops) flags |= kOperations;

    Out<std::vector<uint8_t>> o(&records_);
    o.U8(flags);
    if (flags & kDt) o.F32(dt);
    if (flags & kAxes) {
        o.F32(s.horizontal);
        o.F32(s.vertical);
    }
    if (flags & kMouse) {
        o.F32(s.mouseX);
        o.F32(s.mouseY);
    }
    // The whole set, not the difference. It takes one byte while only the first seven flags are in
    // use and nine once bit 56 is set.
    if (flags & kBits) o.Var(Bits(s));
    if (flags & kJoystickAxes) {
        o.U8(axisMask);
        for (int i = 0; i < 8; ++i) {
            if (axisMask & (1u << i)) o.F32(s.joystickAxes[i]);
        }
    }
    if (flags & kTouches) {
        o.Var(touches);
        for (const Touch& t : shown) {
            o.Signed(t.id);
            o.F32(t.position.x);
            o.F32(t.position.y);
        }
    }
    if (flags & kJoystickNames) {
        o.Var(joysticks);
        for (size_t i = 0; i < joysticks; ++i) {
            const std::string& name = s.joystickNames[i];
            o.Str(std::string_view(name).substr(0, kMaxName));
        }
    }
    if (flags & kOperations) {
        o.Var(ops);
        for (size_t i = 0; i < ops; ++i) {
            const Operation& op = operations[i];
            o.U8(static_cast<uint8_t>(op.phase));
            o.U8(op.kind);
            o.Str(std::string_view(op.path).substr(0, kMaxName));
            o.Var(op.ordinal);
            o.F32(op.number);
            o.Signed(op.index);
            o.Str(std::string_view(op.text).substr(0, kMaxText));
            o.F32(op.point.x);
            o.F32(op.point.y);
        }
    }

    // The state the next frame is compared with: what was written.
    last_.dt = dt;
    l.horizontal = s.horizontal;
    l.vertical = s.vertical;
    l.mouseX = s.mouseX;
    l.mouseY = s.mouseY;
    // Kept up to date even when the flags did not change; Bits(l) then equals Bits(s) for the next
    // comparison.
    SetBits(&l, Bits(s));
    std::memcpy(l.joystickAxes, s.joystickAxes, sizeof l.joystickAxes);
    // An unchanged list is already equal to the one held, so nothing needs copying.
    if (flags & kTouches) l.touches.assign(shown.begin(), shown.end());
    if (flags & kJoystickNames)
        l.joystickNames.assign(s.joystickNames.begin(), s.joystickNames.begin() + joysticks);
    ++frames_;
}

// Leaves the recording as it was, so it can be called while recording goes on. The header is a
// copy whose frame count is replaced by the real one. The file is magic, version, header length,
// header, unpacked size, packed size, packed records and checksum. An empty string means that
// packing failed.
std::string Recorder::Encode(Header header) const {
    header.frames = frames_;
    std::string file(kMagic, sizeof kMagic);
    Out<std::string> o(&file);
    o.U32(kFormatVersion);
    // Built on its own first, because its length has to stand in front of it.
    std::string head;
    Out<std::string> h(&head);
    WriteHeader(h, header);
    o.U32(static_cast<uint32_t>(head.size()));
    file += head;
    // The worst-case size, which compress2 replaces with the real one; the resize below then trims
    // the buffer to it.
    uLongf packedSize = compressBound(static_cast<uLong>(records_.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, records_.data(),
                  static_cast<uLong>(records_.size()), Z_BEST_SPEED) != Z_OK)
        return {};
    packed.resize(packedSize);
    o.U32(static_cast<uint32_t>(records_.size()));
    o.U32(static_cast<uint32_t>(packed.size()));
    file += packed;
    // The checksum is computed before U32 appends it, so it covers exactly the bytes that Split
    // checks.
    o.U32(Crc(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    return file;
}

// --- Reader ----------------------------------------------------------------------------------------

bool Reader::ReadHeader(std::string_view bytes, Header* header, std::string* error) {
    // Neither compares the build nor unpacks the frames, so a replay from another build can still
    // be described. On failure the caller's header is left unchanged.
    Parts parts;
    if (!Split(bytes, &parts, error)) return false;
    *header = std::move(parts.header);
    return true;
}

// Starts by emptying the reader and fills it only after the last check, so a failed Open leaves
// nothing for Next to play. The records are unpacked into the reader's own memory, so the bytes
// may be released afterwards.
bool Reader::Open(std::string_view bytes, std::string* error) {
    *this = Reader();
    Parts parts;
    if (!Split(bytes, &parts, error)) return false;
    // The records hold input and frame times, not the positions that came of them, so another
    // build could turn them into a different battle.
    if (parts.header.build != BuildId()) {
        *error = "the replay was recorded by another build of the game (" + Log::Escaped(parts.header.build) +
                 "; this is " + std::string(BuildId()) + ")";
        return false;
    }
    std::vector<uint8_t> records;
    if (!Unpack(parts.compressed, parts.compressedSize, parts.recordSize, &records)) {
        *error = "the replay is damaged (its frames do not unpack)";
        return false;
    }
    // Every record must decode, and there must be as many as the header says, with nothing after.
    In in(records.data(), records.size());
    // One Frame serves the whole loop, since each record is a delta from the one before.
    Frame frame;
    uint32_t count = 0;
    while (!in.AtEnd()) {
        if (!ParseFrame(in, &frame) || count == UINT32_MAX) {
            *error = "the replay is damaged (frame " + std::to_string(count + 1) + " does not read)";
            return false;
        }
        if (std::string problem = FrameProblem(frame); !problem.empty()) {
            *error = "the replay is damaged (frame " + std::to_string(count + 1) + "'s " + problem + ")";
            return false;
        }
        ++count;
    }
    // Split could only bound the header's count by the size; here it is compared with the records
    // actually found.
    if (count != parts.header.frames) {
        *error = "the replay is damaged (it holds " + std::to_string(count) + " frames, not " +
                 std::to_string(parts.header.frames) + ")";
        return false;
    }
    header_ = std::move(parts.header);
    records_ = std::move(records);
    Rewind();
    return true;
}

bool Reader::Next(Frame* frame) {
    if (cursor_ >= records_.size()) return false;
    // A new In covers the rest of the records on each call. Its At() then gives the length of the
    // record just read: from cursor 500, a 5-byte record moves it to 505.
    In in(records_.data() + cursor_, records_.size() - cursor_);
    if (!ParseFrame(in, &last_)) {  // checked at Open: cannot fail
        // Moving to the end makes later calls return false as well, instead of trying the same
        // record again.
        cursor_ = records_.size();
        return false;
    }
    cursor_ += in.At();
    ++read_;
    frame->dt = last_.dt;
    // The frame is copied out, and last_ stays behind as the base for the next delta, so what the
    // caller does to its input does not disturb playback.
    CopyRecordedInput(last_.input, &frame->input);
    // The swap hands the operations over without copying their strings. The caller's old list
    // comes back in exchange and is cleared, which keeps its memory for reuse.
    frame->operations.swap(last_.operations);
    last_.operations.clear();
    return true;
}

void Reader::Rewind() {
    cursor_ = 0;
    read_ = 0;
    // The first record is a delta from a default Frame. If the last frame's state stayed, parts
    // the record leaves out would start the replay with values from its end.
    last_ = Frame();
    last_.input.touches.reserve(kMaxTouches);
}

}  // namespace qd::Replay
