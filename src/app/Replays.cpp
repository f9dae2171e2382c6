// Index:
//   [names]      finding an operated control again by its path and ordinal
//   [recording]  the battle's start, its frames, its writes
//   [playback]   starting, stepping, leaving
#include "app/Replays.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/Resume.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/gui/Ui.h"
#include "platform/input/Input.h"
#include "platform/replay/ReplayControl.h"
#include "platform/replay/ReplayFile.h"
#include "platform/replay/ReplayLibrary.h"
#include "platform/storage/Events.h"
#include "platform/storage/Storage.h"
#include "world/Account.h"
#include "world/DailyReplay.h"
#include "world/Match.h"
#include "world/ReplayRules.h"
#include "world/Skirmish.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

// Catching up on a resumed match: the stepping each displayed frame may take.
constexpr std::chrono::milliseconds kCatchUpBudget{30};

// Every stored setting the battle may read, as it would read it; keys not set are left out, so a
// replay reads them as the battle did (as their defaults).
std::vector<Replay::Setting> SettingsNow() {
    std::vector<Replay::Setting> out;
    for (const SettingKey& k : kSettingKeys) {
        if (!SettingShapesBattle(k.key) || !Settings::HasKey(k.key)) continue;
        Replay::Setting s;
        s.key = std::string(k.key);
        s.isFloat = k.isFloat;
        // A value of the other type reads as the caller's default: two defaults tell it apart.
        if (k.isFloat) {
            s.floatValue = Settings::GetFloat(k.key, 0.0f);
            if (s.floatValue != Settings::GetFloat(k.key, 1.0f)) continue;
        } else {
            s.intValue = Settings::GetInt(k.key, 0);
            if (s.intValue != Settings::GetInt(k.key, 1)) continue;
        }
        out.push_back(std::move(s));
    }
    return out;
}

void Apply(const Replay::Setting& s) {
    if (s.isFloat)
        Settings::SetFloat(s.key, s.floatValue);
    else
        Settings::SetInt(s.key, s.intValue);
}

Match* FindMatch() {
    GameObject* hud = World::Get().FindWithTag(Tags::UserInterface);
    return hud ? hud->GetComponent<Match>() : nullptr;
}

// A battle is kept in the replays' list when it lasted kShortestKept seconds of game time or was
// decided before that; --record FILE receives every battle whatever its length.
bool KeptInTheList(const Replay::Header& h) {
    return h.duration >= kShortestKept || h.outcome != Replay::Outcome::None;
}

bool UnderOverlay(const GameObject* o) {
    for (; o; o = o->Parent()) {
        if (o->Name() == ReplayControl::kOverlayName) return true;
    }
    return false;
}

// --- [names] ---------------------------------------------------------------------------------------

std::string PathOf(const GameObject* o) {
    std::string path = o->Name();
    for (const GameObject* p = o->Parent(); p; p = p->Parent())
        path = p->Name() + "/" + path;
    return path;
}

// Whether the object's names from the root read `path`, without building its path.
bool HasPath(const GameObject* o, std::string_view path) {
    for (; o; o = o->Parent()) {
        const std::string& name = o->Name();
        if (path.size() < name.size() || path.substr(path.size() - name.size()) != name) return false;
        path.remove_suffix(name.size());
        if (!o->Parent()) return path.empty();
        if (path.empty() || path.back() != '/') return false;
        path.remove_suffix(1);
    }
    return false;
}

// Which of the live objects with the same path this one is, in creation order.
uint32_t OrdinalOf(const GameObject* o, std::string_view path) {
    uint32_t n = 0;
    for (const GameObject* other : World::Get().LiveObjects()) {
        if (other == o) return n;
        if (HasPath(other, path)) ++n;
    }
    return n;
}

GameObject* Find(std::string_view path, uint32_t ordinal) {
    uint32_t n = 0;
    for (GameObject* o : World::Get().LiveObjects()) {
        if (!HasPath(o, path)) continue;
        if (n++ == ordinal) return o;
    }
    return nullptr;
}

}  // namespace

struct ReplayDirector::Impl {
    // --- the run ---
    bool installed = false;
    bool headless = false;
    std::string recordPath;        // --record FILE
    bool recordFailed = false;     // a write to it failed (said once): the run ends with status 1
    std::string lastLibraryError;  // the data folder's replays' last failure, said once

    // --- recording ---
    struct Pending {  // a battle scene just built: what its first frame will need
        std::string scene;
        uint64_t randomState = 0;
        std::vector<Replay::Setting> settings;
    };
    std::optional<Pending> pending;  // built during this frame, records from the next
    bool recording = false;
    bool leftBattle = false;  // this frame's step left the recorded battle's scene
    bool endWritten = false;  // the file has been written since the match ended
    Replay::Header header;
    Replay::Recorder recorder;
    std::string libraryPath;  // the battle's file in the data folder's replays ("" until written)
    std::string lastBytes;    // the battle written last (the end screen's "Watch replay")
    Input::State captured;    // the input as this frame's step read it
    float capturedDt = 0.0f;
    bool stepped = false;  // this frame stepped the world (the operations after it come after)
    std::vector<Replay::Operation> operations;  // operated this frame, in order
    std::vector<Replay::Operation> carried;     // operated on a new battle's scene before its first frame

    // --- the resume file ---
    bool resuming = false;        // playing a cut-off match to its last frame, to hand it back
    bool pauseNext = false;       // the first frame handed back pauses the match
    bool handedOver = false;      // this displayed frame played the match's last frame and handed it back
    bool wasPaused = false;       // the match was paused at the frame before (a pause writes the file)
    double lastResumeSave = 0.0;  // game time of the file's last write
    std::string lastResumeError;  // its last failure, said once
    std::chrono::steady_clock::time_point batchStart{};  // this displayed frame's catching up began
    int batchSteps = 0;                                  // and the frames it has stepped

    // --- playback ---
    bool playing = false;
    bool fromCommandLine = false;
    std::string bytes;  // the replay being played
    Replay::Reader reader;
    Replay::Frame frame;
    uint32_t lastToPlay = 0;  // frames to play: a battle left in its last frame ends before it
    double speedDebt = 0.0;   // slow speeds: a frame every other displayed frame
    struct Clock {
        double time = 0.0;
        uint64_t steps = 0;
        float scale = 1.0f;
    } before;  // the world's clock before the replay, put back after

    // --- [recording] -------------------------------------------------------------------------------

    void OnSceneLoad(std::string_view scene) {
        if (playing) return;
        if (recording) leftBattle = true;
        pending.reset();
        if (!Scenes::IsBattle(scene)) return;
        if (scene == Scenes::Daily) PinDailyBattleDate();  // its date travels with its settings
        pending = Pending{std::string(scene), Random::State(), SettingsNow()};
    }

    bool OnOperation(const UiOperation& op) {
        if (playing) return UnderOverlay(op.object);  // the viewer works only the replay's controls
        Replay::Operation r;
        r.phase = stepped ? Replay::Operation::Phase::AfterStep : Replay::Operation::Phase::BeforeStep;
        r.kind = static_cast<uint8_t>(op.kind);
        r.path = PathOf(op.object);
        r.ordinal = OrdinalOf(op.object, r.path);
        r.number = op.number;
        r.index = op.index;
        r.text = std::string(op.text);
        r.point = op.point;
        operations.push_back(std::move(r));
        return true;
    }

    void BeginRecording(uint64_t framesRun) {
        const World& world = World::Get();
        header = Replay::Header{};
        header.build = std::string(Replay::BuildId());
        header.scene = pending->scene;
        header.date = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
        header.randomState = pending->randomState;
        header.settings = std::move(pending->settings);
        header.startTime = world.TimeExact();
        header.startSteps = world.FrameCount();
        header.startFrames = framesRun;
        header.timeScale = world.TimeScale();
        header.width = Screen::Width();
        header.height = Screen::Height();
        header.uiScale = Screen::UiScale();
        pending.reset();
        recorder.Clear();
        libraryPath.clear();  // named at its first write, under the data folder's lock
        recording = true;
        leftBattle = false;
        endWritten = false;
        wasPaused = false;
        lastResumeSave = header.startTime;
        // The match cut off earlier that this run offered and the player did not resume: kept as a
        // replay, not written over. (One another copy of the game sharing the folder is playing is not
        // this run's to move; the latest match written is the one to resume.)
        if (ReplayControl::CurrentResumeOffer().available) Resume::KeepAsReplay();
    }

    // The cut-off match has been played to its last frame: from the next frame it is the player's,
    // recorded on from where it was, and paused as a lost focus pauses it.
    void HandOver() {
        playing = false;
        resuming = false;
        Events::Hold(false);
        Settings::EndSandbox();
        // The rest of the match reads the settings its start read, for this run only (the player may
        // have changed one since); the record keys stay the player's.
        for (const SettingKey& k : kSettingKeys) {
            if (!SettingShapesBattle(k.key) || !k.hasDefault || k.key.starts_with(Keys::HighScore)) continue;
            const auto it = std::find_if(header.settings.begin(), header.settings.end(),
                                         [&](const Replay::Setting& s) { return s.key == k.key; });
            if (k.isFloat) {
                const float want = it != header.settings.end() ? it->floatValue : k.defaultValue;
                if (Settings::GetFloat(k.key, k.defaultValue) != want) Settings::SetRunFloat(k.key, want);
            } else {
                const int want =
                    it != header.settings.end() ? it->intValue : static_cast<int>(k.defaultValue);
                if (Settings::GetInt(k.key, static_cast<int>(k.defaultValue)) != want)
                    Settings::SetRunInt(k.key, want);
            }
        }
        Input::KeepPointerFree(false);
        Input::ResetAll();
        ReplayControl::State() = ReplayControl::Playback{};
        ReplayControl::SetViewHook(nullptr);
        // The same battle's copy among the kept replays, if the cut-off run wrote one, is written over.
        libraryPath.clear();
        for (const ReplayLibrary::Entry& e : ReplayLibrary::List()) {
            if (e.problem.empty() && e.header.date == header.date && e.header.scene == header.scene &&
                e.header.randomState == header.randomState) {
                libraryPath = e.path;
                break;
            }
        }
        recording = true;
        leftBattle = false;
        endWritten = false;
        wasPaused = false;
        pauseNext = true;
        handedOver = true;
        ReplayControl::SetResumeOffer({});  // it is being played on: nothing more to offer
        lastResumeSave = World::Get().TimeExact();
    }

    // The file as far as the battle has gone (and its header, when asked).
    std::string Encoded(Replay::Header* written = nullptr) {
        Replay::Header h = header;
        h.duration = World::Get().TimeExact() - header.startTime;
        if (const Match* m = FindMatch(); m && !leftBattle) {
            h.outcome = m->Ended() ? (m->Won() ? Replay::Outcome::Victory : Replay::Outcome::Defeat)
                                   : Replay::Outcome::None;
            h.score = m->playerScore;
            h.tallies.clear();
            for (auto& [key, value] : Account::ToTallies(Account::Current()))
                h.tallies.push_back(Replay::Tally{std::move(key), value});
        } else {
            h.outcome = header.outcome;
            h.score = header.score;
            h.tallies = header.tallies;
        }
        header.outcome = h.outcome;  // kept for the write after the battle's scene is gone
        header.score = h.score;
        header.tallies = h.tallies;
        h.endsLeaving = leftBattle;
        if (written) *written = h;
        return recorder.Encode(h);
    }

    // The match so far into the resume file while it runs; the file goes once it is over or left.
    void KeepResume(const std::string& file) {
        if (header.outcome != Replay::Outcome::None || leftBattle) {
            Resume::Remove();
            return;
        }
        std::string error;
        lastResumeSave = World::Get().TimeExact();
        if (Resume::Save(file, &error)) {
            lastResumeError.clear();
        } else if (error != lastResumeError) {
            Log::Warning("could not keep the match to resume: " + error);
            lastResumeError = error;
        }
    }

    void WriteResume() {
        if (std::string file = Encoded(); !file.empty()) KeepResume(file);
    }

    void Write() {
        Replay::Header h;
        std::string file = Encoded(&h);
        if (file.empty()) return;
        std::string error;
        if (!KeptInTheList(h)) {
            // Too short to be worth a row (a battle left at once): none, and none kept from an
            // earlier write of it (the app lost focus in its first seconds).
            if (!libraryPath.empty()) DataFolder::RemoveFile(libraryPath);
            libraryPath.clear();
        } else if (ReplayLibrary::Save(&libraryPath, header.date, file, &error)) {
            lastLibraryError.clear();
        } else if (error != lastLibraryError) {
            Log::Warning("could not keep the replay: " + error);
            lastLibraryError = error;
        }
        if (!recordPath.empty() && !DataFolder::WriteAllText(recordPath, file, &error)) {
            if (!recordFailed)
                std::fprintf(stderr, "quadrant: cannot write the replay to '%s': %s\n",
                             Log::Escaped(recordPath).c_str(), error.c_str());
            recordFailed = true;
        }
        OfferDailyReplay(h, file);  // the day's battle keeps the replay of its best apart
        // After the kept replay: a resume file on disk always has its battle's copy among the replays
        // once the run is over, so another copy of the game that keeps it as a replay replaces that.
        KeepResume(file);
        lastBytes = std::move(file);
    }

    void EndRecording() {
        if (!recording) return;
        Write();
        recording = false;
    }

    // --- [playback] --------------------------------------------------------------------------------

    bool StartPlayback(std::string file, std::string* error, bool resume = false) {
        Replay::Reader r;
        if (!r.Open(file, error)) return false;
        EndRecording();
        pending.reset();
        operations.clear();
        carried.clear();
        World& world = World::Get();
        if (!playing) before = Clock{world.TimeExact(), world.FrameCount(), world.TimeScale()};
        bytes = std::move(file);
        reader = std::move(r);
        const Replay::Header& h = reader.GetHeader();
        playing = true;
        // A battle watched from the game's screens is not the run's: the run's event log hears
        // nothing of it. The command line's replay is the run, and writes the recorded battle's log.
        Events::Hold(!fromCommandLine);
        Settings::EndSandbox();  // watching again: the recorded settings afresh
        // The viewer's own device settings (the volume above all) stay in force over the replay.
        std::vector<Replay::Setting> device;
        for (const SettingKey& k : kSettingKeys) {
            if (SettingShapesBattle(k.key) || !Settings::HasKey(k.key)) continue;
            device.push_back(
                {std::string(k.key), k.isFloat, Settings::GetInt(k.key, 0), Settings::GetFloat(k.key, 0.0f)});
        }
        Settings::BeginSandbox();
        for (const Replay::Setting& s : device)
            Apply(s);
        for (const Replay::Setting& s : h.settings)
            Apply(s);
        // Catching up is silent: hundreds of frames' sounds at once would be a roar.
        if (resume) Settings::SetFloat(Keys::Volume, 0.0f);
        if (headless) {
            Screen::SetSize(h.width, h.height);
            Screen::SetUiScale(h.uiScale);
        }
        Input::ResetAll();
        Input::KeepPointerFree(!headless);
        Random::SetState(h.randomState);
        world.RestoreClock(h.startTime, h.startSteps, h.timeScale);
        world.LoadSceneNow(h.scene);
        world.RestoreClock(h.startTime, h.startSteps, h.timeScale);
        lastToPlay = h.endsLeaving && !fromCommandLine && h.frames > 0 ? h.frames - 1 : h.frames;
        resuming = resume;
        if (resume) {
            // Every frame played goes into the recording again, which the match then carries on.
            header = h;
            recorder.Clear();
        }
        speedDebt = 0.0;
        ReplayControl::Playback& p = ReplayControl::State();
        const ReplayControl::Playback chosen = p;  // watching again keeps the viewer's speed and camera
        p = ReplayControl::Playback{};
        if (chosen.active) {
            p.speed = chosen.speed;
            p.camera = chosen.camera;
        }
        p.active = true;
        p.frames = lastToPlay;
        p.duration = h.duration;
        p.finished = lastToPlay == 0;
        p.resuming = resume;
        if (!headless) resume ? ReplayControl::BuildResumeCard() : ReplayControl::BuildOverlay();
        return true;
    }

    void StopPlayback() {
        if (!playing) return;
        playing = false;
        resuming = false;
        Events::Hold(false);
        Settings::EndSandbox();
        Input::KeepPointerFree(false);
        Input::ResetAll();
        ReplayControl::State() = ReplayControl::Playback{};
        ReplayControl::SetViewHook(nullptr);
        World& world = World::Get();
        world.LoadSceneNow(Scenes::MainMenu);
        world.RestoreClock(before.time, before.steps, 1.0f);
    }

    void Operate(const Replay::Operation& op) {
        UiOperation u;
        u.kind = static_cast<UiOperation::Kind>(op.kind);
        u.object = Find(op.path, op.ordinal);
        u.number = op.number;
        u.index = op.index;
        u.text = op.text;
        u.point = op.point;
        OperateUi(u);
    }
};

ReplayDirector::ReplayDirector() : impl_(std::make_unique<Impl>()) {}
ReplayDirector::~ReplayDirector() = default;

void ReplayDirector::Install(std::string recordPath, bool headless) {
    Impl& d = *impl_;
    d.installed = true;
    d.recordPath = std::move(recordPath);
    d.headless = headless;
    d.operations.reserve(16);
    d.captured.touches.reserve(16);
    World::Get().SetSceneLoadHook([&d](std::string_view scene) { d.OnSceneLoad(scene); });
    SetUiOperationHook([&d](const UiOperation& op) { return d.OnOperation(op); });
}

void ReplayDirector::Finish() {
    Impl& d = *impl_;
    if (!d.installed) return;
    d.EndRecording();
    if (d.playing) {
        Events::Hold(false);
        Settings::EndSandbox();
        Input::KeepPointerFree(false);
        ReplayControl::State() = ReplayControl::Playback{};
        ReplayControl::SetViewHook(nullptr);
        d.playing = false;
        d.resuming = false;  // a match cut off again while catching up: its file stays as it was
    }
    d.pauseNext = false;
    World::Get().SetSceneLoadHook(nullptr);
    SetUiOperationHook(nullptr);
    d.installed = false;
}

bool ReplayDirector::StartFromCommandLine(const std::string& path, std::string* error) {
    Impl& d = *impl_;
    std::string file;
    if (!DataFolder::ReadBytes(path, Replay::kMaxFileBytes, &file)) {
        *error = "cannot read the replay " + Log::Escaped(path) + " (missing, not a file, or too large)";
        return false;
    }
    d.fromCommandLine = true;
    if (d.StartPlayback(std::move(file), error)) return true;
    *error = Log::Escaped(path) + ": " + *error;
    d.fromCommandLine = false;
    return false;
}

bool ReplayDirector::RecordFailed() const {
    return impl_->recordFailed;
}

bool ReplayDirector::StartResume(std::string* error) {
    Impl& d = *impl_;
    std::string file;
    if (!Resume::Load(&file, error)) {
        *error = Log::Escaped(Resume::Path()) + ": " + *error;
        return false;
    }
    return d.StartPlayback(std::move(file), error, true);
}

bool ReplayDirector::Resuming() const {
    return impl_->resuming;
}

uint64_t ReplayDirector::StartFrames() const {
    return impl_->playing ? impl_->reader.GetHeader().startFrames : 0;
}

void ReplayDirector::FocusLost() {
    Impl& d = *impl_;
    if (d.recording) d.Write();
    if (d.playing && !d.resuming) ReplayControl::State().paused = true;
}

void ReplayDirector::TakeRequests() {
    Impl& d = *impl_;
    d.stepped = false;
    // A back key over a replay (live, before the recorded input takes the frame) leaves it for the
    // Replays panel.
    if (d.playing && Input::BackDown()) ReplayControl::RequestLeaveToReplays();
    ReplayControl::Request r = ReplayControl::TakeRequest();
    std::string error;
    switch (r.kind) {
        case ReplayControl::RequestKind::None:
            return;
        case ReplayControl::RequestKind::Watch: {
            std::string file;
            if (!DataFolder::ReadBytes(r.path, Replay::kMaxFileBytes, &file))
                error = "the replay cannot be read";
            else if (d.StartPlayback(std::move(file), &error))
                return;
            break;
        }
        case ReplayControl::RequestKind::WatchLast:
            if (d.playing) return;
            d.EndRecording();
            if (d.lastBytes.empty()) {
                error = "no battle has been recorded yet";
            } else if (d.StartPlayback(d.lastBytes, &error)) {
                return;
            }
            break;
        case ReplayControl::RequestKind::Restart:
            if (d.playing) d.StartPlayback(d.bytes, &error);
            return;
        case ReplayControl::RequestKind::Leave:
            if (!d.playing) ReplayControl::TakeShowReplays();  // nothing to leave
            d.StopPlayback();
            return;
        case ReplayControl::RequestKind::Resume: {
            std::string file;
            if (Resume::Load(&file, &error) && d.StartPlayback(std::move(file), &error, true)) return;
            Resume::KeepAsReplay();
            ReplayControl::SetMessage("This battle cannot be resumed: " + error + ".");
            Log::Warning("resume refused: " + error);
            return;
        }
    }
    ReplayControl::SetMessage("This replay cannot be played: " + error + ".");
    Log::Warning("replay refused: " + error);
}

bool ReplayDirector::Playing() const {
    return impl_->playing;
}

int ReplayDirector::StepsThisFrame() {
    Impl& d = *impl_;
    ReplayControl::Playback& p = ReplayControl::State();
    if (!d.playing || p.paused || p.finished) return 0;
    if (d.fromCommandLine) return 1;  // the command line plays frame for frame
    if (d.resuming) {
        if (d.headless) return 1;  // frame for frame, as it was run
        // As fast as the machine goes while the view stays alive: BeginStep stops the displayed
        // frame's steps after kCatchUpBudget.
        d.batchStart = std::chrono::steady_clock::now();
        d.batchSteps = 0;
        return static_cast<int>(d.lastToPlay);
    }
    d.speedDebt += ReplayControl::kSpeeds[std::clamp(p.speed, 0, 3)];
    const int steps = static_cast<int>(d.speedDebt);
    d.speedDebt -= steps;
    return steps;
}

bool ReplayDirector::BeginStep(float* dt) {
    Impl& d = *impl_;
    if (!d.playing) return false;  // a resumed match handed back in this displayed frame
    if (d.resuming && !d.headless && d.batchSteps++ > 0 &&
        std::chrono::steady_clock::now() - d.batchStart > kCatchUpBudget)
        return false;  // the rest in the next displayed frames
    ReplayControl::Playback& p = ReplayControl::State();
    if (d.reader.FramesRead() >= d.lastToPlay || !d.reader.Next(&d.frame)) {
        p.finished = true;
        return false;
    }
    Replay::CopyRecordedInput(d.frame.input, &Input::Virtual());
    if (d.resuming) d.recorder.Add(d.frame.dt, d.frame.input, d.frame.operations);
    for (const Replay::Operation& op : d.frame.operations) {
        if (op.phase == Replay::Operation::Phase::BeforeStep) d.Operate(op);
    }
    *dt = World::CappedFrameTime(d.frame.dt);  // as live play steps (a recorded time already is)
    return true;
}

void ReplayDirector::EndStep() {
    Impl& d = *impl_;
    for (const Replay::Operation& op : d.frame.operations) {
        if (op.phase == Replay::Operation::Phase::AfterStep) d.Operate(op);
    }
    ReplayControl::Playback& p = ReplayControl::State();
    p.frame = d.reader.FramesRead();
    p.time = World::Get().TimeExact() - d.reader.GetHeader().startTime;
    if (p.frame >= d.lastToPlay) {
        p.finished = true;
        if (d.resuming) d.HandOver();
    }
}

bool ReplayDirector::CommandLineReplayDone() const {
    return impl_->playing && impl_->fromCommandLine && ReplayControl::State().finished;
}

void ReplayDirector::BeforeStep(float dt) {
    Impl& d = *impl_;
    if (d.playing) return;
    if (d.pauseNext) {
        // Handed back paused: as if the window had lost focus, which the recording keeps.
        Input::Virtual().focusLost = true;
        d.pauseNext = false;
    }
    d.capturedDt = dt;
    Replay::CopyRecordedInput(Input::Virtual(), &d.captured);
    d.stepped = true;
}

void ReplayDirector::EndFrame(uint64_t framesRun) {
    Impl& d = *impl_;
    if (d.playing || d.handedOver) {  // the frames played are in the recording already
        d.handedOver = false;
        d.operations.clear();
        return;
    }
    if (d.recording) {
        // The operations after a step that left the battle worked the next scene's controls.
        size_t own = d.operations.size();
        if (d.leftBattle) {
            own = 0;
            while (own < d.operations.size() &&
                   d.operations[own].phase == Replay::Operation::Phase::BeforeStep)
                ++own;
        }
        d.recorder.Add(d.capturedDt, d.captured, std::span(d.operations.data(), own));
        d.operations.erase(d.operations.begin(), d.operations.begin() + static_cast<std::ptrdiff_t>(own));
        if (d.leftBattle) {
            d.EndRecording();
        } else if (!d.endWritten) {
            const Match* m = FindMatch();
            if (m && m->Ended()) {
                d.Write();
                d.endWritten = true;
            } else {
                // A pause, and every half minute of play: the match so far, should the app be killed.
                const bool paused = m && m->userPause;
                if ((paused && !d.wasPaused) ||
                    World::Get().TimeExact() - d.lastResumeSave >= Resume::kSavePeriod)
                    d.WriteResume();
                d.wasPaused = paused;
            }
        }
    }
    if (d.pending) {
        d.BeginRecording(framesRun);
        // Controls operated on the new scene before its first frame come first in that frame.
        for (Replay::Operation& op : d.operations)
            op.phase = Replay::Operation::Phase::BeforeStep;
        d.carried.swap(d.operations);
    }
    d.operations.clear();
    d.operations.swap(d.carried);  // the carried ones (if any) start the next frame's list
    d.carried.clear();
    d.stepped = false;
}

}  // namespace qd
