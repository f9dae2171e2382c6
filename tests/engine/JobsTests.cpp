// The frame's worker pool: every item of a loop runs exactly once, by its own loop's body, whatever
// the number of threads; and the effects it ages come out the same with one thread or several.
#include <algorithm>
#include <atomic>
#include <vector>

#include "TestSupport.h"
#include "platform/core/Jobs.h"
#include "platform/render/Render.h"
#include "platform/render/RenderLists.h"

namespace qd::test {
namespace {

class JobPool : public WorldTest {
  protected:
    void TearDown() override {
        Jobs::SetThreads(1);
        WorldTest::TearDown();
    }
};

TEST_F(JobPool, EveryItemRunsOnceByItsOwnLoop) {
    struct Case {
        int threads;
        size_t count;
        size_t chunk;
    };
    const Case cases[] = {
        {1, 1000, 64}, {2, 1000, 64}, {4, 1000, 64}, {4, 1000, 7},  // a last chunk that is short
        {4, 0, 64},    {4, 5, 64},    {3, 64, 64},   {4, 65, 64},   // none, one chunk, one item over
        {8, 3, 1},     {4, 1000, 0},                                // more threads than items; chunk 0 is 1
        {4, 193, 64},  {4, 256, 64},  {8, 5, 1},     {2, 4, 1},     // just short of four chunks, and four
    };
    for (const Case& c : cases) {
        Jobs::SetThreads(c.threads);
        ASSERT_EQ(Jobs::Threads(), std::min(c.threads, Jobs::MaxThreads()));
        // Loops back to back, each marking its items with its own number: an item run twice, missed,
        // or run by the previous loop's body shows.
        std::vector<std::atomic<int>> runs(c.count);
        std::vector<int> by(c.count, -1);
        for (int loop = 0; loop < 200; ++loop) {
            for (auto& r : runs)
                r.store(0);
            Jobs::For(c.count, c.chunk, [&, loop](size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i) {
                    runs[i].fetch_add(1);
                    by[i] = loop;
                }
            });
            for (size_t i = 0; i < c.count; ++i) {
                ASSERT_EQ(runs[i].load(), 1) << c.threads << " threads, " << c.count << " items, item " << i;
                ASSERT_EQ(by[i], loop) << c.threads << " threads, item " << i;
            }
        }
    }
}

TEST_F(JobPool, ChangingTheThreadCountBetweenLoopsKeepsEveryItem) {
    // Workers started for a new count must not take up a loop that ran before they started.
    std::vector<int> seen(500, 0);
    int loops = 0;
    for (int threads : {4, 1, 3, 3, 2, 6, 1, 4}) {
        Jobs::SetThreads(threads);
        for (int k = 0; k < 3; ++k, ++loops) {
            Jobs::For(seen.size(), 16, [&](size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i)
                    ++seen[i];
            });
        }
    }
    for (int n : seen)
        EXPECT_EQ(n, loops);
}

/// Trails and emitters on objects that fly and turn, some made and some destroyed as it goes; returns
/// every trail point and particle at the end.
std::vector<float> FlyEffects(World& world) {
    RenderLists::Visual() = RenderLists::VisualRandom();
    std::vector<ObjectRef> ships;
    std::vector<float> out;
    for (int frame = 0; frame < 90; ++frame) {
        // More than one chunk of the ageing loop each, so that several threads share them.
        for (int k = 0; frame % 3 == 0 && k < 12; ++k) {
            GameObject* o = world.Create("ship");
            o->SetPosition(Vec3(static_cast<float>(frame), static_cast<float>(k), 0.0f));
            o->AddComponent<Trail>();
            auto& engine = o->AddComponent<ParticleEmitter>();
            engine.SetRate(240.0f);
            ships.push_back(o);
        }
        if (frame % 7 == 6) world.Destroy(ships[static_cast<size_t>(frame) % ships.size()].Get());
        for (size_t i = 0; i < ships.size(); ++i) {
            if (GameObject* o = ships[i].Get()) {
                o->SetPosition(o->Position() + Vec3(0.0f, 0.5f, static_cast<float>(i) * 0.1f));
                o->Rotate(Vec3(0.0f, 3.0f, 0.0f));
            }
        }
        world.Step(1.0f / 60.0f);
    }
    for (const ObjectRef& ref : ships) {
        GameObject* o = ref.Get();
        if (!o) continue;
        const Trail& trail = *o->GetComponent<Trail>();
        for (const Trail::Point& p : trail.Points())
            out.insert(out.end(), {p.position.x, p.position.y, p.position.z, trail.AgeOf(p)});
        const ParticleEmitter& engine = *o->GetComponent<ParticleEmitter>();
        for (const ParticleEmitter::Particle& p : engine.Particles()) {
            const Vec3 at = engine.PositionOf(p);
            out.insert(out.end(), {at.x, at.y, at.z, p.velocity.x, engine.AgeOf(p), p.life});
        }
    }
    return out;
}

TEST_F(JobPool, EffectsAgeTheSameWithOneThreadOrSeveral) {
    Jobs::SetThreads(1);
    const std::vector<float> alone = FlyEffects(world());
    ASSERT_GT(alone.size(), 10000u);  // the trails and emitters did run
    for (int threads : {2, 4}) {
        world().Reset();
        Jobs::SetThreads(threads);
        EXPECT_EQ(FlyEffects(world()), alone) << threads << " threads";
    }
}

}  // namespace
}  // namespace qd::test
