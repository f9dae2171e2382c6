// The cost of drawing a big battle: 2,000 ships of four teams, 5,000 shots with trails, engine glow
// and explosions, rendered offscreen at 1280×720 through GL ES 3. Each iteration is one game frame
// and one drawn frame, finished on the GPU. `--screenshot=file.png` writes one frame of it out instead,
// `--closeup=file.png` a frame from among a small fleet.
#include <GLES3/gl3.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/render/Render.h"
#include "platform/render/Renderer.h"

namespace {

using namespace qd;

constexpr int kWidth = 1280, kHeight = 720;

/// A shot or ship flying straight on; shots start again from their launch point when they have
/// gone their range, like a steady exchange of fire.
class Flier : public Component {
  public:
    // World units per second, along the flight direction; Update scales it by the frame's time
    // step, so the path does not depend on the frame rate.
    Vec3 velocity{0.0f};
    // Where the range is measured from and where a restart puts the object. It need not be the
    // place the object is first put: BuildBattle starts its shots part of the way along.
    Vec3 origin{0.0f};
    float range = 0.0f;  // 0: never restarts
    void Update() override {
        GameObject& o = Object();
        o.SetPosition(o.Position() + velocity * World::Get().DeltaTime());
        // The jump back to the launch point is made while the object is inactive, and it is
        // switched on again only once it stands there. A range of 0 skips the distance test
        // altogether.
        if (range > 0.0f && glm::distance(o.Position(), origin) > range) {
            o.SetActive(false);
            o.SetPosition(origin);
            o.SetActive(true);
        }
    }
};

/// Sets off a new explosion somewhere in the battle every few frames.
class Battle : public Component {
  public:
    uint32_t seed = 12345;
    float next = 0.0f;
    // A linear congruential generator: the unsigned multiplication wraps at 32 bits by design. The
    // upper 24 bits divided by 2^24 give a value from 0 up to but not including 1, and since a
    // float holds 24 bits exactly, rounding cannot lift it to 1.
    float Rand() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    }
    void Update() override {
        // The countdown begins at 0, so the first update sets off an explosion. At steps of 1/60 s
        // the 0.12 s still has about 0.003 s left after seven frames, so the next one comes on the
        // eighth.
        next -= World::Get().DeltaTime();
        if (next > 0.0f) return;
        next = 0.12f;
        GameObject* e = World::Get().Create("Explosion");
        // x is within 300 of the centre, y within 100 and z from 350 to 850, which covers the
        // space between the two fleets and part of the far one.
        e->SetPosition(Vec3(Rand() * 600.0f - 300.0f, Rand() * 200.0f - 100.0f, 350.0f + Rand() * 500.0f));
        ParticleBurst& b = e->AddComponent<ParticleBurst>();
        b.count = 60;
        b.flashSize = 30.0f;
        b.sizeStart = 6.0f;
        b.sizeEnd = 1.0f;
        b.speedMin = 10.0f;
        b.speedMax = 45.0f;
        b.lifeMin = 0.6f;
        b.lifeMax = 1.6f;
    }
};

// Built at the first call and then shared by every fighter. The nose points along +z, the way
// LookRotation turns a ship, and the cones and cylinders are tipped 90 degrees about x to lie
// along that axis.
MeshPtr FighterHull() {
    static const MeshPtr m =
        Meshes::Builder()
            .Add(Meshes::Box(), Vec3(0, 0, 0), Vec3(1.4f, 0.8f, 3.6f))
            .Add(Meshes::Cone(), Vec3(0, 0, 2.6f), Vec3(1.2f, 1.6f, 0.7f), Vec3(90, 0, 0))
            .Add(Meshes::Box(), Vec3(0, -0.1f, -0.6f), Vec3(5.5f, 0.18f, 1.6f))
            .Add(Meshes::Box(), Vec3(2.7f, 0.4f, -0.9f), Vec3(0.2f, 1.2f, 1.2f))
            .Add(Meshes::Box(), Vec3(-2.7f, 0.4f, -0.9f), Vec3(0.2f, 1.2f, 1.2f))
            .Add(Meshes::Cylinder(), Vec3(0.6f, 0, -1.9f), Vec3(0.6f, 1.0f, 0.6f), Vec3(90, 0, 0))
            .Add(Meshes::Cylinder(), Vec3(-0.6f, 0, -1.9f), Vec3(0.6f, 1.0f, 0.6f), Vec3(90, 0, 0))
            .Build();
    return m;
}

// The offset from the hull's centre is built into the mesh, so the cockpit object can sit at its
// parent ship's origin without a position of its own.
MeshPtr Cockpit() {
    static const MeshPtr m =
        Meshes::Builder().Add(Meshes::Sphere(), Vec3(0, 0.45f, 0.7f), Vec3(0.7f, 0.5f, 1.3f)).Build();
    return m;
}

// Same layout as the fighter, nose along +z and engines toward -z, so both kinds can be turned by
// the same heading code.
MeshPtr CruiserHull() {
    static const MeshPtr m =
        Meshes::Builder()
            .Add(Meshes::Box(), Vec3(0, 0, 0), Vec3(6, 3, 26))
            .Add(Meshes::Box(), Vec3(0, 2.2f, -4), Vec3(3.5f, 2.5f, 8))
            .Add(Meshes::Cone(), Vec3(0, 0, 16), Vec3(5, 6, 3), Vec3(90, 0, 0))
            .Add(Meshes::Box(), Vec3(0, -0.5f, -6), Vec3(14, 0.8f, 6))
            .Add(Meshes::Cylinder(), Vec3(5, -0.5f, -8), Vec3(2.2f, 5, 2.2f), Vec3(90, 0, 0))
            .Add(Meshes::Cylinder(), Vec3(-5, -0.5f, -8), Vec3(2.2f, 5, 2.2f), Vec3(90, 0, 0))
            .Add(Meshes::Sphere(), Vec3(0, 3.8f, -2), Vec3(2.2f))
            .Build();
    return m;
}

// What the ships and shots of one team share. The materials are made once per team and handed to
// each renderer, while the plain colour tints engine glow and trails.
struct Team {
    Vec3 color;
    MaterialPtr hull, glass, bolt;
};

/// The battle: `ships` ships and `shots` shots; `closeup` puts the camera among the near fleet.
void BuildBattle(int ships = 2000, int shots = 5000, bool closeup = false) {
    World& w = World::Get();
    w.Reset();
    GameObject* cam = w.Create("Camera");
    cam->SetTag("MainCamera");
    cam->SetPosition(closeup ? Vec3(-45, 14, 235) : Vec3(-140, 60, 160));
    // The rotation comes from the vector between camera and look-at point, so the position has to
    // be set before this line reads it back.
    cam->SetRotation(LookRotation((closeup ? Vec3(0, 0, 320) : Vec3(40, -10, 600)) - cam->Position()));
    cam->AddComponent<Camera>().fieldOfView = 60.0f;
    GameObject* sun = w.Create("Sun");
    sun->SetRotation(LookRotation(Vec3(0.35f, -0.8f, -0.45f)));
    sun->AddComponent<DirectionalLight>();
    w.Create("Battle")->AddComponent<Battle>();

    std::vector<Team> teams;
    for (Vec3 c :
         {Vec3(0.2f, 0.5f, 1.0f), Vec3(1.0f, 0.25f, 0.15f), Vec3(0.3f, 1.0f, 0.4f), Vec3(1.0f, 0.8f, 0.2f)}) {
        Team t;
        t.color = c;
        // Mostly grey with 35% of the team colour: the blue team's (0.2, 0.5, 1.0) becomes about
        // (0.43, 0.53, 0.71).
        t.hull = MakeMaterial(Vec4(glm::mix(Vec3(0.55f), c, 0.35f), 1.0f));
        t.glass = MakeMaterial(Vec4(c * 0.3f, 1.0f), c * 0.9f);
        t.bolt = MakeMaterial(Vec4(c, 1.0f), glm::mix(c, Vec3(1.0f), 0.5f), true, true);
        teams.push_back(t);
    }

    // A generator of its own, apart from the one in Battle, so placing ships and shots does not
    // shift the explosions. Adding or removing a draw below moves everything placed after it.
    uint32_t seed = 99;
    auto rnd = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    // Teams 0 and 2 hold the near side, 1 and 3 the far side; ships face the enemy.
    for (int i = 0; i < ships; ++i) {
        const int team = i % 4;
        const bool near = team % 2 == 0;
        // Ships 0, 1, 100, 101, 200 and so on are cruisers: 40 of 2,000, or 4 of the 120 in the
        // close-up. As 100 divides by 4, they fall to teams 0 and 1, one for each side.
        const bool cruiser = i % 100 < 2;
        const float spread = (cruiser ? 400.0f : 500.0f) * (closeup ? 0.25f : 1.0f);
        const float depth = closeup ? 100.0f : 300.0f;
        // Each coordinate is centred by taking off half its spread. In the full battle the near
        // fleet fills z from 150 to 450 and the far one 650 to 950; in the close-up the near fleet
        // shrinks to 250 to 350.
        Vec3 p(rnd() * spread - spread / 2, (rnd() * 200.0f - 100.0f) * (closeup ? 0.25f : 1.0f),
               (near ? 300.0f : 800.0f) + rnd() * depth - depth / 2);
        GameObject* ship = w.Create("Ship");
        ship->SetPosition(p);
        // The z part is always 1 or -1, so the vector cannot be zero when it is normalized for the
        // velocity below. The random parts turn each ship somewhat off the straight line to the
        // enemy.
        const Vec3 heading = Vec3(rnd() - 0.5f, (rnd() - 0.5f) * 0.4f, near ? 1.0f : -1.0f);
        ship->SetRotation(LookRotation(heading));
        MeshRenderer& r = ship->AddComponent<MeshRenderer>();
        r.mesh = cruiser ? CruiserHull() : FighterHull();
        r.material = teams[static_cast<size_t>(team)].hull;
        if (!cruiser) {
            GameObject* glass = w.Create("Cockpit", ship);
            MeshRenderer& g = glass->AddComponent<MeshRenderer>();
            g.mesh = Cockpit();
            g.material = teams[static_cast<size_t>(team)].glass;
        }
        ship->AddComponent<Flier>().velocity = glm::normalize(heading) * (cruiser ? 3.0f : 12.0f);
        // Only some ships get an emitter: 250 by the multiple of 8, plus the 30 cruisers that rule
        // leaves out, so 280 of 2,000. Multiples of 8 are also multiples of 4, so the glowing
        // fighters all belong to team 0.
        if (i % 8 == 0 || cruiser) {
            GameObject* engine = w.Create("Engine", ship);
            engine->SetLocalPosition(Vec3(0, 0, cruiser ? -14.0f : -2.6f));
            ParticleEmitter& e = engine->AddComponent<ParticleEmitter>();
            e.SetRate(cruiser ? 60.0f : 40.0f);
            e.sizeStart = cruiser ? 4.0f : 1.6f;
            e.SetSpeed(6.0f);
            e.colorStart = Vec4(glm::mix(teams[static_cast<size_t>(team)].color, Vec3(1.0f), 0.3f), 0.5f);
            e.colorEnd = Vec4(teams[static_cast<size_t>(team)].color * 0.5f, 0.0f);
        }
    }
    for (int i = 0; i < shots; ++i) {
        const int team = i % 4;
        const bool near = team % 2 == 0;
        const Vec3 from(rnd() * 500.0f - 250.0f, rnd() * 200.0f - 100.0f, near ? 300.0f : 800.0f);
        const Vec3 to(rnd() * 500.0f - 250.0f, rnd() * 200.0f - 100.0f, near ? 800.0f : 300.0f);
        const Vec3 dir = glm::normalize(to - from);
        GameObject* shot = w.Create("Shot");
        // Shots begin at a random point of their first 500 units, so the stream is spread over the
        // whole gap from the first frame and does not leave in one wave.
        shot->SetPosition(from + dir * rnd() * 500.0f);
        shot->SetRotation(LookRotation(dir));
        shot->SetLocalScale(Vec3(0.35f, 0.35f, 3.0f));
        MeshRenderer& r = shot->AddComponent<MeshRenderer>();
        r.mesh = Meshes::Box();
        r.material = teams[static_cast<size_t>(team)].bolt;
        Flier& f = shot->AddComponent<Flier>();
        f.velocity = dir * 160.0f;
        f.origin = from;
        // Both ends lie 500 apart in z, so a path is at least that long and 520 lets a shot cross
        // most or all of it. At 160 units a second a round takes about 3.25 s.
        f.range = 520.0f;
        Trail& t = shot->AddComponent<Trail>();
        t.SetTime(0.2f);
        t.widthStart = 0.7f;
        t.colorStart = Vec4(glm::mix(teams[static_cast<size_t>(team)].color, Vec3(1.0f), 0.3f), 0.8f);
        t.colorEnd = Vec4(teams[static_cast<size_t>(team)].color, 0.0f);
    }
    w.FlushLoads();
    // One simulated second fills the 0.2 s trails and sets off about eight explosions, whose
    // particles live 0.6 to 1.6 s, so many are still in the air.
    for (int i = 0; i < 60; ++i)
        w.Step(1.0f / 60.0f);  // trails and explosions under way
}

struct Context {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    bool ok = false;
};

// The static runs the set-up once for the whole process and keeps the result, a failure included:
// later calls do not try again. Callers must check `ok`, which becomes true only after the
// renderer has started.
Context& Gl() {
    static Context c = [] {
        Context x;
        // SDL picks its video driver inside SDL_Init, so the hint has to come first.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return x;
        // These attributes apply to windows and contexts created afterwards, so they must be set
        // before SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        x.window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!x.window) return x;
        x.gl = SDL_GL_CreateContext(x.window);
        if (!x.gl) return x;
        SDL_GL_MakeCurrent(x.window, x.gl);
        std::string error;
        x.ok = Renderer::Init(&error);
        if (!x.ok) std::fprintf(stderr, "renderer: %s\n", error.c_str());
        return x;
    }();
    return c;
}

// Building the battle and its warm-up happen before the loop and are not timed. The world keeps
// moving from one iteration to the next, so frames differ slightly in content.
void RunBattle(benchmark::State& state, bool bloom, int samples = 4) {
    if (!Gl().ok) {
        state.SkipWithError("no offscreen GL ES 3 context");
        return;
    }
    Screen::SetSize(kWidth, kHeight);
    BuildBattle();
    Renderer::SetBloom(bloom);
    Renderer::SetAntialiasing(samples);
    for (auto _ : state) {
        World::Get().Step(1.0f / 60.0f);
        Renderer::DrawScene(kWidth, kHeight);
        // GL calls only queue work. Without this wait the timer would measure how fast commands
        // are handed over, not how long the frame takes to draw.
        glFinish();
    }
    // Counts from the last frame drawn, not an average over the run.
    const Renderer::Stats s = Renderer::LastStats();
    state.counters["draws"] = s.drawCalls;
    state.counters["meshes"] = s.meshInstances;
    state.counters["particles"] = s.particles;
    // Bloom and antialiasing are set on the renderer as a whole, so they are put back for whatever
    // benchmark runs next.
    Renderer::SetBloom(true);
    Renderer::SetAntialiasing(4);
    World::Get().Reset();
}

void BM_BattleFrame(benchmark::State& state) {
    RunBattle(state, true);
}
void BM_BattleFrameNoAntialiasing(benchmark::State& state) {
    RunBattle(state, true, 0);
}
void BM_BattleFrameNoBloom(benchmark::State& state) {
    RunBattle(state, false);
}
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_BattleFrameNoAntialiasing)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_BattleFrameNoBloom)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Returns false both when there is no GL context and when the PNG cannot be written. The frame is
// read back straight after drawing, with no buffer swap in between.
bool Screenshot(const std::string& path, bool closeup) {
    if (!Gl().ok) return false;
    Screen::SetSize(kWidth, kHeight);
    if (closeup) {
        BuildBattle(120, 400, true);
    } else {
        BuildBattle();
    }
    Renderer::DrawScene(kWidth, kHeight);
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth * kHeight * 4));
    // Makes GL pack rows without padding, as the buffer size and the copy below assume. A row here
    // is 1280 * 4 = 5120 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<uint8_t> flipped(pixels.size());
    const size_t row = static_cast<size_t>(kWidth * 4);
    // GL returns the bottom row first while a PNG starts at the top, so output row 0 is taken from
    // row 719.
    for (int y = 0; y < kHeight; ++y) {
        std::memcpy(&flipped[static_cast<size_t>(y) * row],
                    &pixels[static_cast<size_t>(kHeight - 1 - y) * row], row);
    }
    World::Get().Reset();
    return stbi_write_png(path.c_str(), kWidth, kHeight, 4, flipped.data(), static_cast<int>(row)) != 0;
}

}  // namespace

// A picture option is handled here and ends the program before any benchmark starts, so the first
// one given wins. All other arguments are collected and passed on to the benchmark library.
int main(int argc, char** argv) {
    Log::SetQuiet(true);
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        // Searching backwards from position 0 can match only at the start of the string, which
        // makes this a prefix test.
        const bool closeup = a.rfind("--closeup=", 0) == 0;
        if (closeup || a.rfind("--screenshot=", 0) == 0) {
            // Cuts at the first '=', so the path itself may contain further ones.
            const std::string path = a.substr(a.find('=') + 1);
            if (!Screenshot(path, closeup)) {
                std::fprintf(stderr, "could not write %s\n", path.c_str());
                return 1;
            }
            std::printf("wrote %s\n", path.c_str());
            return 0;
        }
        args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    // The library takes out the flags it knows and lowers `n` to match, which is why it gets a
    // copy of the count and its own array of pointers.
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
