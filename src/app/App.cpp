/*
 * Carries one run of the game from its command line to its exit status. StartApp builds the run
 * held in the file-level pointer, AppFrame advances it, and FinishApp or ResetApp tears it down;
 * RunApp chains the three for a plain loop. A frame either plays recorded steps handed out by the
 * replay director or makes one live step from the frame hook's input and the clock. Exit status 2
 * means the request was refused, 1 that a window, an output file or the screenshot failed, 0
 * success.
 */
#include "app/App.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>

#include "app/Autopilot.h"
#include "app/PageStatus.h"
#include "app/Replays.h"
#include "app/Resume.h"
#include "controls/KeysFile.h"
#include "platform/core/Jobs.h"
#include "platform/core/Log.h"
#include "platform/core/Numbers.h"
#include "platform/core/Random.h"
#include "platform/core/Report.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/render/RenderScale.h"
#include "platform/replay/ReplayControl.h"
#include "platform/replay/ReplayLibrary.h"
#include "platform/sdl/Frontend.h"
#include "platform/storage/Events.h"
#include "platform/storage/Storage.h"
#include "scenes/Scenes.h"
#include "sound/Sounds.h"
#include "world/EventNames.h"
#include "world/ReplayRules.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

// Kept outside Run, so it is there with no run at all and has to be cleared by itself when a run
// ends.
std::function<void()> frameHook;

// The whole text must be the number: "12x" stops at the x and is refused, and so is a value too
// large for T. For an unsigned T, "-1" is refused rather than wrapped. *out may already hold the
// leading digits when a whole number is refused, so callers must not use it after false.
template <class T>
bool ParseNumber(std::string_view text, T* out) {
    if (text.empty()) return false;
    if constexpr (std::is_floating_point_v<T>) {
        return Numbers::Parse(text, out);
    } else {
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
        return ec == std::errc() && p == text.data() + text.size();
    }
}

}  // namespace

void SetFrameHook(std::function<void()> hook) {
    frameHook = std::move(hook);
}

std::string UsageText() {
    return "usage: quadrant [--headless | --offscreen] [--scene NAME] [--frames N]\n"
           "                [--fixed-dt SECONDS | --frame-times S,S,...] [--seed N] [--data-dir DIR]\n"
           "                [--width W --height H] [--screenshot FILE.png] [--touch] [--autopilot]\n"
           "                [--set KEY=VALUE]... [--events FILE] [--frame-time]\n"
           "                [--record FILE | --replay FILE | --resume] [--threads N]\n";
}

// Reads the options from left to right, so a repeated option overwrites the earlier value, while
// --set pairs pile up. Rules about combinations wait until after the loop, which makes the order
// of the options irrelevant. On false, *o may be partly filled.
bool ParseCommandLine(const std::vector<std::string>& args, AppOptions* o, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so that the loop does not read it as an
        // option. An argument starting with "--" does not count as a value: "--scene --headless"
        // is refused for --scene, while "-5" is passed on to the number check.
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                *error = "option " + a + " needs a value";
                return false;
            }
            *out = args[++i];
            return true;
        };
        // A path option given an empty value is a slip (an unset shell variable), not "no file".
        auto path = [&](std::string* out) {
            if (!value(out)) return false;
            if (out->empty()) {
                *error = "option " + a + " needs a path, not ''";
                return false;
            }
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o->headless = true;
        } else if (a == "--offscreen") {
            o->offscreen = true;
        } else if (a == "--touch") {
            o->touch = true;
        } else if (a == "--autopilot") {
            o->autopilot = true;
        } else if (a == "--resume") {
            o->resume = true;
        } else if (a == "--frame-time") {
            o->showFrameTime = true;
        } else if (a == "--scene") {
            if (!value(&o->scene)) return false;
        } else if (a == "--frames") {
            uint64_t n = 0;
            if (!value(&v)) return false;
            // Zero is refused because AppFrame tests the limit before each frame, and a limit of 0
            // would end the run before its first one.
            if (!ParseNumber(v, &n) || n == 0) {
                *error = "option --frames needs a positive whole number, not '" + Log::Escaped(v) + "'";
                return false;
            }
            o->frames = n;
        } else if (a == "--fixed-dt") {
            double d = 0;
            if (!value(&v)) return false;
            // Written as !(d > 0.0) rather than d <= 0.0 so that a NaN, which fails every
            // comparison, is refused too.
            if (!ParseNumber(v, &d) || !(d > 0.0) || d > 1.0) {
                *error = "option --fixed-dt needs seconds between 0 and 1, not '" + Log::Escaped(v) + "'";
                return false;
            }
            o->fixedDt = d;
        } else if (a == "--frame-times") {
            // Uneven frames that come out the same on every machine: the times are taken in turn.
            if (!value(&v)) return false;
            o->frameTimes.clear();
            // Cuts the list at its commas. For "0.1,0.2" the first comma is at 3, giving "0.1",
            // then start is 4 and no comma is left, so min() gives the length 7 and "0.2" is the
            // last piece. A trailing comma leaves an empty piece, which ParseNumber refuses.
            for (size_t start = 0;;) {
                const size_t comma = std::min(v.find(',', start), v.size());
                double d = 0;
                if (!ParseNumber(std::string_view(v).substr(start, comma - start), &d) || !(d > 0.0) ||
                    d > 1.0) {
                    *error = "option --frame-times needs seconds between 0 and 1 separated by commas, not '" +
                             Log::Escaped(v) + "'";
                    return false;
                }
                o->frameTimes.push_back(d);
                if (comma == v.size()) break;
                start = comma + 1;
            }
        } else if (a == "--seed") {
            if (!value(&v)) return false;
            if (!ParseNumber(v, &o->seed)) {
                *error = "option --seed needs a whole number, not '" + Log::Escaped(v) + "'";
                return false;
            }
            // Lets an explicit --seed 0 be told apart from no seed, since 0 is also the field's
            // default.
            o->seedGiven = true;
        } else if (a == "--data-dir") {
            if (!path(&o->dataDir)) return false;
        } else if (a == "--screenshot") {
            if (!path(&o->screenshot)) return false;
        } else if (a == "--events") {
            if (!path(&o->eventsFile)) return false;
        } else if (a == "--record") {
            if (!path(&o->recordFile)) return false;
        } else if (a == "--replay") {
            if (!path(&o->replayFile)) return false;
        } else if (a == "--width" || a == "--height") {
            int n = 0;
            if (!value(&v)) return false;
            if (!ParseNumber(v, &n) || n < 160 || n > 32768) {
                *error = "option " + a + " needs a size in pixels from 160 to 32768, not '" +
                         Log::Escaped(v) + "'";
                return false;
            }
            (a == "--width" ? o->width : o->height) = n;
            o->sizeGiven = true;
        } else if (a == "--threads") {
            int n = 0;
            if (!value(&v)) return false;
            if (!ParseNumber(v, &n) || n < 1 || n > 64) {
                *error = "option --threads needs a whole number from 1 to 64, not '" + Log::Escaped(v) + "'";
                return false;
            }
            o->threads = n;
        } else if (a == "--set") {
            if (!value(&v)) return false;
            // Splits at the first '=', so a value may contain more of them or be empty: "a=b=c" is
            // key a with value "b=c". An empty key is refused here; unknown keys are left to
            // ApplySettingOverrides.
            const size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0) {
                *error = "option --set needs KEY=VALUE, not '" + Log::Escaped(v) + "'";
                return false;
            }
            o->sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else {
            *error = "unknown option '" + Log::Escaped(a) + "'";
            return false;
        }
    }
    // From here on the options are checked against each other, once all of them have been read.
    if (o->headless && o->offscreen) {
        *error = "options --headless and --offscreen exclude each other";
        return false;
    }
    if (o->autopilot && o->touch) {
        *error = "options --autopilot and --touch exclude each other (the autopilot flies with a mouse)";
        return false;
    }
    if (o->fixedDt && !o->frameTimes.empty()) {
        *error = "options --fixed-dt and --frame-times exclude each other";
        return false;
    }
    if (!o->replayFile.empty() && !o->recordFile.empty()) {
        *error = "options --record and --replay exclude each other (a replay is not recorded again)";
        return false;
    }
    if (!o->replayFile.empty() && o->resume) {
        *error = "options --replay and --resume exclude each other";
        return false;
    }
    if (!o->replayFile.empty() && o->autopilot) {
        *error = "options --replay and --autopilot exclude each other (the replay flies the ship)";
        return false;
    }
    if (o->headless && !o->screenshot.empty()) {
        *error = "option --screenshot needs a rendered run (drop --headless)";
        return false;
    }
    // Looks the name up among the registered scenes, so StartApp calls RegisterScenes before
    // parsing. The check is made even when a replay or a resumed match will decide the scene.
    if (!World::HasScene(o->scene)) {
        std::string known;
        for (const auto& n : World::SceneNames())
            known += (known.empty() ? "" : ", ") + n;
        *error = "unknown scene '" + Log::Escaped(o->scene) + "' (known scenes: " + known + ")";
        return false;
    }
    return true;
}

// Applies the pairs in the order given and stops at the first bad one; pairs before it have
// already been set, so a caller has to treat false as the end of the run.
bool ApplySettingOverrides(const AppOptions& o, std::string* error) {
    for (const auto& [key, text] : o.sets) {
        const SettingKey* k = FindSettingKey(key);
        if (!k) {
            std::string known;
            for (const auto& s : kSettingKeys)
                known += (known.empty() ? "" : ", ") + std::string(s.key);
            *error = "unknown setting '" + Log::Escaped(key) + "' (known settings: " + known + ")";
            return false;
        }
        // A value for this run only: it reaches the file only if the player changes that setting.
        if (k->isFloat) {
            float f = 0;
            if (!ParseNumber(std::string_view(text), &f) || !SettingValueAllowed(key, true, f) ||
                !std::isfinite(f)) {
                *error = "setting '" + key + "' needs " + SettingRangeText(*k) + ", not '" +
                         Log::Escaped(text) + "'";
                return false;
            }
            Settings::SetRunFloat(key, f);
        } else {
            int n = 0;
            // A fraction is refused for a whole-number setting: "1.5" parses as 1 with ".5" left
            // over, which ParseNumber does not accept.
            if (!ParseNumber(std::string_view(text), &n) || !SettingValueAllowed(key, false, n)) {
                *error = "setting '" + key + "' needs " + SettingRangeText(*k) + ", not '" +
                         Log::Escaped(text) + "'";
                return false;
            }
            Settings::SetRunInt(key, n);
        }
    }
    return true;
}

namespace {

// One run of the game between start-up and the summary line. The desktop calls its frame in a loop;
// the browser calls it from its own animation-frame loop, since a page must return to the browser
// after every frame.
struct Run {
    AppOptions options;
    std::unique_ptr<Frontend> frontend;
    std::unique_ptr<Autopilot> autopilot;
    ReplayDirector replays;
    // The load count last written to the event log; NoteSceneLoads compares the world's count with
    // it.
    uint64_t sceneLoads = 0;
    // Starts at the recorded frame number for a replay or a resumed match, otherwise at 0. The
    // --frames limit and the --frame-times cycle both go by it.
    uint64_t frames = 0;
    // The moment live frame time is measured from.
    std::chrono::steady_clock::time_point last;
};
// Null when there is no run: AppFrame then returns false, AppFrames 0 and FinishApp 1.
std::unique_ptr<Run> run;

}  // namespace

// The order matters: scenes are registered before parsing, the data folder is set before the
// settings are opened, and settings and output paths are checked before a window opens or a scene
// loads. argc must be at least 1, as the program's name is skipped.
bool StartApp(int argc, char** argv, int* status) {
    RegisterScenes();
    Sounds::Register();
    RegisterPageStatus();
    std::vector<std::string> args(argv + 1, argv + argc);
    run = std::make_unique<Run>();
    AppOptions& options = run->options;
    std::string error;
    // Destroys the run and with it the options that `options` refers to, so messages have to be
    // printed before the call and nothing may read the options afterwards.
    auto refuse = [&](int code) {
        run.reset();
        *status = code;
        return false;
    };
    if (!ParseCommandLine(args, &options, &error)) {
        std::fprintf(stderr, "quadrant: %s\n%s", error.c_str(), UsageText().c_str());
        return refuse(2);
    }

    std::string dataDir = options.dataDir.empty() ? DefaultDataPath() : options.dataDir;
    // With no known default folder the current directory is used.
    if (dataDir.empty()) dataDir.assign(1, '.');
    // Has to come before Settings::Open, whose path is built from DataFolder::Path().
    DataFolder::SetPath(dataDir);
    UseSettingRules();
    InstallReplayRules();  // a replay's settings and scene follow the same table
    Settings::Open(DataFolder::Path() + "/settings.txt");
    KeysFile::LoadAtStart();  // the player's keys and mouse, in force from the first frame
    // Passed as a function rather than a value, so the stored setting is read whenever the scale
    // is asked for.
    RenderScale::SetSettingSource([] { return StoredFloat(Keys::RenderScale); });
    ReplayLibrary::Tidy();
    // A match cut off last time: offered, or kept as a replay.
    const std::string resumeRefused = Resume::CheckAtStart();
    // Follows Settings::Open, so the run's values are laid over settings that are already loaded.
    if (!ApplySettingOverrides(options, &error)) {
        std::fprintf(stderr, "quadrant: %s\n%s", error.c_str(), UsageText().c_str());
        return refuse(2);
    }
    // The output files are checked alike before anything runs: a slip in a path (a missing folder,
    // a device, a link) is refused at once, never found out, or written through, at the end.
    for (const auto& [file, what] :
         {std::pair{&options.recordFile, "the replay to"}, std::pair{&options.eventsFile, "the event log"}}) {
        if (file->empty()) continue;
        if (const std::string problem = DataFolder::WriteProblem(*file); !problem.empty()) {
            std::fprintf(stderr, "quadrant: cannot write %s '%s': %s\n", what, Log::Escaped(*file).c_str(),
                         problem.c_str());
            return refuse(2);
        }
    }
    if (!options.eventsFile.empty() && !Events::Open(options.eventsFile, &error)) {
        std::fprintf(stderr, "quadrant: %s\n", error.c_str());
        return refuse(2);
    }
    // Without --seed the steady clock's count is used, so that runs differ; a given seed makes the
    // sequence repeatable.
    Random::Seed(options.seedGiven
                     ? options.seed
                     : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));

    // The browser build has no threads: Jobs keeps that to one.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when the count is unknown, which the clamp turns into 1. A
    // machine with 8 cores gets 4 threads, but an explicit --threads 8 is passed on uncapped.
    Jobs::SetThreads(options.threads > 0 ? options.threads : std::clamp(cores, 1, 4));
    Screen::SetSize(options.width, options.height);
    Screen::SetSizeFromCommandLine(options.sizeGiven);
    if (!options.headless) {
        FrontendOptions fo;
        fo.width = options.width;
        fo.height = options.height;
        fo.offscreen = options.offscreen;
        fo.touch = options.touch;
        fo.showFrameTime = options.showFrameTime;
        // Preset to the general failure, so that a refusal is blamed on the size only when
        // OpenFrontend says so.
        OpenFailure failure = OpenFailure::NoWindow;
        run->frontend = OpenFrontend(fo, &error, &failure);
        // A size that cannot be had is a command-line mistake, answered with the usage text and
        // status 2; other failures to open give status 1.
        if (!run->frontend && failure == OpenFailure::SizeTooLarge) {
            std::fprintf(stderr, "quadrant: %s\n%s", error.c_str(), UsageText().c_str());
            return refuse(2);
        }
        if (!run->frontend) {
            std::fprintf(stderr, "quadrant: cannot open a window: %s (use --headless or --offscreen)\n",
                         error.c_str());
            return refuse(1);
        }
    } else {
        // No frontend exists to report a mouse in a headless run, so its presence is set by hand,
        // and --touch takes it away.
        Input::Virtual().mousePresent = !options.touch;
    }

    if (options.autopilot) {
        run->autopilot = std::make_unique<Autopilot>();
        // The hook holds a plain pointer while the run owns the autopilot. FinishApp and ResetApp
        // therefore clear the hook before destroying the autopilot.
        SetFrameHook([pilot = run->autopilot.get()] { pilot->Frame(); });
    }

    World& world = World::Get();
    // Installed before any of the three starts below, so the director is in place when the first
    // scene appears.
    run->replays.Install(options.recordFile, options.headless);
    if (!options.replayFile.empty()) {
        if (!run->replays.StartFromCommandLine(options.replayFile, &error)) {
            std::fprintf(stderr, "quadrant: %s\n", error.c_str());
            run->replays.Finish();
            world.Reset();
            return refuse(2);
        }
        // The count goes on from the recording, so a replay starting at frame 600 with --frames
        // 700 has 100 frames left, not 700.
        run->frames = run->replays.StartFrames();  // the recorded run's frame numbers
    } else if (options.resume) {
        // Resume::CheckAtStart ran earlier for every start, but its refusal matters only here,
        // where the match was asked for. The first test below keeps StartResume from running after
        // such a refusal.
        if (!resumeRefused.empty())
            error = Log::Escaped(Resume::Path()) + ": " + resumeRefused + " (kept as a replay)";
        if (!resumeRefused.empty() || !run->replays.StartResume(&error)) {
            std::fprintf(stderr, "quadrant: cannot resume the battle: %s\n", error.c_str());
            run->replays.Finish();
            world.Reset();
            return refuse(2);
        }
        run->frames = run->replays.StartFrames();  // the cut-off run's frame numbers
    } else {
        world.LoadSceneNow(options.scene);
        // Frame number 0 stands for the state before the first step; AppFrame later passes the
        // count after its increment, beginning with 1.
        run->replays.EndFrame(0);
    }
    // Taken after the first load, which is logged by hand on the next line, so NoteSceneLoads does
    // not log it a second time.
    run->sceneLoads = world.SceneLoadCount();
    Events::Emit(EventNames::SceneLoaded, {{"scene", world.ActiveScene()}});
    // Set last, so the time spent loading does not count toward the first frame.
    run->last = std::chrono::steady_clock::now();
    return true;
}

namespace {

// A scene switched during the step: the log says so.
void NoteSceneLoads() {
    // Compares counts rather than names, so reloading the same scene is logged as well. Several
    // loads between two calls give one event, for the scene now active; hence the call after every
    // step.
    World& world = World::Get();
    if (world.SceneLoadCount() != run->sceneLoads) {
        run->sceneLoads = world.SceneLoadCount();
        Events::Emit(EventNames::SceneLoaded, {{"scene", world.ActiveScene()}});
    }
}

}  // namespace

// The tests for the end come first, so a finished run neither reads input nor steps again. After
// them the order is input, requests, step, drawing, frame count.
bool AppFrame() {
    if (!run) return false;
    World& world = World::Get();
    const AppOptions& options = run->options;
    ReplayDirector& replays = run->replays;
    if (world.QuitRequested()) return false;
    // Tested before the frame is run: with --frames 3 the count passes as 0, 1 and 2, and the
    // fourth call returns false.
    if (options.frames && run->frames >= *options.frames) return false;
    if (replays.CommandLineReplayDone()) return false;
    Input::BeginFrame();
    if (run->frontend && !run->frontend->PumpEvents()) return false;
    // An app sent to the background may be killed without another word: what was saved must be
    // on disk by then.
    if (Input::FocusLost()) {
        Settings::Flush();
        replays.FocusLost();
    }
    // Requests are carried out before Playing() is asked, so a replay started or stopped by one
    // takes effect in this same frame.
    replays.TakeRequests();
    NoteSceneLoads();
    if (replays.Playing()) {
        // The recorded frames, each with its own time and input, as many as the replay's speed asks.
        const bool resuming = replays.Resuming();  // a resumed match's every step is a frame of the run
        const int steps = replays.StepsThisFrame();
        int played = 0;
        for (int i = 0; i < steps; ++i) {
            float recorded = 0.0f;
            // The director may run out before the asked number of steps; the loop then ends and
            // `played` holds what really ran.
            if (!replays.BeginStep(&recorded)) break;
            world.Step(recorded);
            NoteSceneLoads();
            replays.EndStep();
            // Without a frontend each step gets its own GUI pass here; with one, all the steps of
            // this frame share the single Render below.
            if (!run->frontend) {
                Gui::BeginPass();
                world.GuiPass();
            }
            ++played;
        }
        // The common increment at the end adds one, so a resumed match that played 5 steps adds 4
        // here to count 5. An ordinary replay counts one frame however many steps it played.
        if (resuming && played > 1) run->frames += static_cast<uint64_t>(played - 1);
        if (run->frontend) {
            ReplayControl::RunViewHook();
            run->frontend->Render();
        }
        // Moves the clock along during playback, so the first live frame afterwards does not see
        // the whole replay as its frame time.
        run->last = std::chrono::steady_clock::now();
    } else {
        // Called in live frames only, so the autopilot cannot write over recorded input. It must
        // run before World::Step, which acts on the input it sets.
        if (frameHook) frameHook();
        const auto now = std::chrono::steady_clock::now();
        double dt = std::chrono::duration<double>(now - run->last).count();
        run->last = now;
        if (options.fixedDt) dt = *options.fixedDt;
        // Goes round the list by frame number: with three times, frame 7 takes index 1. These
        // times and --fixed-dt pass through the cap below just as measured ones do.
        if (!options.frameTimes.empty()) dt = options.frameTimes[run->frames % options.frameTimes.size()];
        const float step = World::CappedFrameTime(dt);  // a stall must not fling the battle forward
        // Gets the capped time, the very value World::Step receives, so both work from the same
        // step.
        replays.BeforeStep(step);
        world.Step(step);
        NoteSceneLoads();
        if (run->frontend) {
            run->frontend->Render();
        } else {
            Gui::BeginPass();
            world.GuiPass();
        }
    }
    ++run->frames;
    replays.EndFrame(run->frames);
    return true;
}

uint64_t AppFrames() {
    return run ? run->frames : 0;
}

// A failure here sets the status but does not cut the closing short, so the summary line is
// printed and everything is released. The world's scene and time are read for that line before the
// world is reset.
int FinishApp() {
    if (!run) return 1;
    World& world = World::Get();
    std::string error;
    int status = 0;
    // Has to come first, while the frontend still exists; headless runs were refused a screenshot
    // by the parser.
    if (run->frontend && !run->options.screenshot.empty()) {
        if (!run->frontend->Screenshot(run->options.screenshot, &error)) {
            std::fprintf(stderr, "quadrant: screenshot failed: %s\n", error.c_str());
            status = 1;
        }
    }
    run->replays.Finish();
    // Asked after Finish, so that a failure in the last writing counts too.
    if (run->replays.RecordFailed()) status = 1;  // reported when it happened; the file lacks the battle
    Settings::Flush();
    std::printf("%s\n", Report::SummaryLine(world.ActiveScene(), run->frames, world.TimeExact()).c_str());
    std::fflush(stdout);
    Events::Close();
    // Asked after Close for the same reason: errors on closing belong to the result.
    if (Events::WriteFailed()) status = 1;  // reported when it happened; the log is incomplete
    // The hook goes before the autopilot it points to, and the world is emptied while the frontend
    // is still alive.
    SetFrameHook(nullptr);
    run->autopilot.reset();
    world.Reset();
    run->frontend.reset();
    run.reset();
    return status;
}

// Keeps FinishApp's order of release but prints nothing and takes no screenshot. The hook is
// cleared even when there is no run, as a test may have set one alone.
void ResetApp() {
    SetFrameHook(nullptr);
    if (run) {
        run->replays.Finish();
        run->autopilot.reset();
        World::Get().Reset();
        run->frontend.reset();
        run.reset();
    }
}

bool AppAtStart() {
    return !run && !frameHook;
}

// When StartApp fails it has already dropped the run, so its status is returned without going
// through FinishApp.
int RunApp(int argc, char** argv) {
    int status = 0;
    if (!StartApp(argc, argv, &status)) return status;
    while (AppFrame()) {
    }
    return FinishApp();
}

}  // namespace qd
