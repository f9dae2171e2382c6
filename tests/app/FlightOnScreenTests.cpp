// The flight read-outs in a real battle on screen, played by touch: a thumb on BOOST doubles the
// speed the HUD shows and drains the gauge, and an enemy brought into the cone under the crosshair
// is pulled toward, with the assist's mark shown over it. QUADRANT_FLIGHT_SHOTS=DIR keeps the
// pictures (flight-touch-WxH.png) for looking at.
#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "OffscreenSupport.h"
#include "TestSupport.h"
#include "ai/AIUnit.h"
#include "app/App.h"
#include "platform/core/Screen.h"
#include "platform/gui/Ui.h"
#include "platform/physics/Physics.h"
#include "player/Player3D.h"
#include "ui/FlightHud.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

GameObject* Live(std::string_view name) {
    for (GameObject* o : World::Get().LiveObjects()) {
        if (!o->IsPrototype() && o->ActiveInHierarchy() && o->Name() == name) return o;
    }
    return nullptr;
}

template <class T>
T* LiveComponent() {
    for (GameObject* o : World::Get().LiveObjects()) {
        if (T* c = o->IsPrototype() ? nullptr : o->GetComponent<T>()) return c;
    }
    return nullptr;
}

SDL_Point Middle(const GameObject& o) {
    const UiRect::Box b = o.GetComponent<UiRect>()->ScreenBox();
    return {static_cast<int>(b.x + b.width * 0.5f),
            static_cast<int>(static_cast<float>(Screen::Height()) - (b.y + b.height * 0.5f))};
}

TEST(FlightOnScreen, BoostAndTheAimAssistShowByTouch) {
    for (const char* size : {"1280x720", "2340x1080"}) {
        SCOPED_TRACE(size);
        TempDir dir;
        const std::string w(size, std::string_view(size).find('x'));
        const std::string h(std::string_view(size).substr(w.size() + 1));
        const char* keep = std::getenv("QUADRANT_FLIGHT_SHOTS");
        const std::string shot =
            (keep ? std::string(keep) : dir.Path()) + "/flight-touch-" + std::string(size) + ".png";
        std::vector<std::string> args = {
            "quadrant", "--offscreen",  "--touch", "--width",  w,     "--height",   h,           "--scene",
            "MainGame", "--seed",       "3",       "--frames", "150", "--fixed-dt", "0.0166667", "--data-dir",
            dir.Path(), "--screenshot", shot};
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        int status = 0;
        ASSERT_TRUE(StartApp(static_cast<int>(argv.size()), argv.data(), &status));
        ObjectRef enemy;
        SDL_Point boost{0, 0};
        bool boosted = false, assisted = false, marked = false;
        while (AppFrame()) {
            const uint64_t f = AppFrames();
            Player3D* ship = LiveComponent<Player3D>();
            if (!ship) continue;
            const GameObject& body = ship->Object();
            if (f == 60) {
                // An enemy fighter taken out of the fight and set 3° under the nose, 140 m out.
                for (GameObject* o : World::Get().FindAllWithTag(kTeamTags[2])) {
                    if (o->GetComponent<AIUnit>() && o->ActiveInHierarchy()) {
                        enemy = ObjectRef(o);
                        break;
                    }
                }
                if (GameObject* b = Live("BoostButton")) {
                    boost = Middle(*b);
                    PushFinger(SDL_FINGERDOWN, 9, boost);
                }
            }
            if (GameObject* e = enemy.Get(); e && f >= 60) {
                const float r = glm::radians(3.0f);
                e->SetPosition(body.Position() +
                               (body.Forward() * std::cos(r) - body.Up() * std::sin(r)) * 140.0f);
                if (RigidBody* rb = e->GetComponent<RigidBody>()) rb->SetVelocity(Vec3(0.0f));
            }
            // Held to the last frame, so the picture shows the boost's speed and the gauge half drained.
            if (f > 70 && ship->Boost().Boosting() && ship->Speed() > 99.0f) boosted = true;
            if (f > 70 && ship->AssistActing()) assisted = true;
            if (const FlightHud* hud = LiveComponent<FlightHud>();
                hud && f > 70 && hud->assistMark->ActiveSelf())
                marked = true;
        }
        EXPECT_EQ(FinishApp(), 0);
        EXPECT_TRUE(boosted) << "a thumb on BOOST doubles the speed";
        EXPECT_TRUE(assisted) << "the enemy under the crosshair is pulled toward";
        EXPECT_TRUE(marked) << "the assist's mark shows while it acts";
        const Image img = ReadPng(shot);
        EXPECT_EQ(img.width, std::stoi(w));
    }
}

}  // namespace
}  // namespace qd::test
