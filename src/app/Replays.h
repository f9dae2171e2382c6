// Recording and playing back battles, as the application's frame loop drives them.
//
// Recording: every battle scene is recorded from its first frame to the frame that leaves it (or
// the end of the run): the random generator and the settings as the scene was built, the clock as
// its first frame found it, then per frame the frame time, the input state the battle read and the
// controls the player operated. Frames collect in memory; the file is written (atomically, to the
// data folder's replays, and to --record FILE) when the match ends, when the battle is left, when
// the app loses focus and when the run ends; a battle left within kShortestKept seconds, undecided,
// gets no place in the data folder's list.
//
// Playback: the replay's scene is built again from the same generator, settings (in a sandbox:
// nothing is stored) and clock, and every frame is stepped with its recorded time, input and
// operated controls, so the battle runs exactly as it ran. The viewer's own input only reaches
// the replay's controls: pause, speed, camera, again, leave. A replay watched from the game's
// screens writes nothing to the run's event log; the command line's --replay writes the recorded
// battle's. A file that carries anything the game could not have recorded is refused whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qd {

/// Seconds of game time below which a battle that was not decided (left at once, or the run ended)
/// keeps no replay in the data folder's list.
inline constexpr double kShortestKept = 3.0;

class ReplayDirector {
  public:
    ReplayDirector();
    ~ReplayDirector();

    /// Start-up: takes over the world's scene-load hook and the UI's operation hook. `recordPath`
    /// ("" for none) also receives every write of the run's latest battle; `headless` runs have no
    /// replay controls.
    void Install(std::string recordPath, bool headless);
    /// Shutting down: writes the battle being recorded, lets go of the hooks.
    void Finish();
    /// A write to the `recordPath` file failed during the run (said once on standard error when it
    /// happened): the file does not hold the battle.
    bool RecordFailed() const;

    /// --replay FILE: reads it and builds its battle; played to its last frame, then the run ends.
    /// False with a one-line reason (another build or format version, a damaged file).
    bool StartFromCommandLine(const std::string& path, std::string* error);
    /// --resume, and the menu's "Resume the battle": plays the data folder's resume file to its last
    /// frame (frame for frame when headless, as fast as the machine goes behind a progress card
    /// otherwise), then hands the match back to the player, paused, and records on. False with a
    /// one-line reason when there is none or it cannot be played on.
    bool StartResume(std::string* error);
    /// A resumed match is being played to its last frame: every step is one of the run's frames.
    bool Resuming() const;
    /// The run's frames when the replay's battle began (the recorded run's count).
    uint64_t StartFrames() const;

    // --- the frame, in the order the loop calls them ---------------------------------------------
    /// After input events: the app lost focus (write what is recorded, pause a replay).
    void FocusLost();
    /// Between frames: acts on the screens' requests (watch, again, leave).
    void TakeRequests();
    /// A replay is on screen (its battle, not the world's own input, drives the frames).
    bool Playing() const;
    /// Playing: how many recorded frames to step this displayed frame (0 when paused or finished).
    int StepsThisFrame();
    /// Playing: the next recorded frame's input into the input state and its time into `*dt`, and
    /// the controls operated before its step. False when no frame is left to play, or (catching up
    /// on a resumed match in a window) this displayed frame's time for stepping is spent.
    bool BeginStep(float* dt);
    /// Playing: after the world's step, the controls the recorded frame operated after it.
    void EndStep();
    /// Playing from the command line, every frame has been played: the run is over.
    bool CommandLineReplayDone() const;
    /// Recording: the input state as the battle is about to read it, with the frame's time.
    void BeforeStep(float dt);
    /// End of every frame (after the draw), with the run's frame count: records the frame, notices
    /// the match's end and battles begun or left, writes the file when due.
    void EndFrame(uint64_t framesRun);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qd
