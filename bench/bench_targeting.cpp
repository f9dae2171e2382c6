// The target search of units, hard points and guided shots: a draw among the other teams' objects
// straight from the tag index, against building the candidate list first.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "world/TeamSearch.h"
#include "world/Vocabulary.h"

namespace {

/// `perTeam` objects under each of the four team tags, spread over a 1000-unit cube.
void Populate(int perTeam) {
    qd::World& w = qd::World::Get();
    w.Reset();
    qd::Random::Seed(7);
    for (int team = 0; team < qd::kTeamCount; ++team) {
        for (int i = 0; i < perTeam; ++i) {
            qd::GameObject* o = w.Create("o");
            o->SetTag(qd::kTeamTags[team]);
            o->SetPosition(qd::Vec3(qd::Random::Range(-500.0f, 500.0f), qd::Random::Range(-500.0f, 500.0f),
                                    qd::Random::Range(-500.0f, 500.0f)));
        }
    }
}

void BM_PickOtherTeamObject(benchmark::State& state) {
    Populate(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(qd::PickOtherTeamObject("Team2"));
    qd::World::Get().Reset();
}
BENCHMARK(BM_PickOtherTeamObject)->Arg(50)->Arg(500)->Unit(benchmark::kNanosecond);

void BM_PickOtherTeamObjectWithin150(benchmark::State& state) {
    Populate(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(qd::PickOtherTeamObjectWithin("Team2", qd::Vec3(0.0f), 150.0f));
    }
    qd::World::Get().Reset();
}
BENCHMARK(BM_PickOtherTeamObjectWithin150)->Arg(50)->Arg(500)->Unit(benchmark::kNanosecond);

/// The same draw done by building the candidate list, for comparison.
void BM_CandidateList(benchmark::State& state) {
    Populate(static_cast<int>(state.range(0)));
    const qd::World& w = qd::World::Get();
    for (auto _ : state) {
        std::vector<qd::GameObject*> list;
        for (std::string_view tag : qd::kTeamTags) {
            if (tag == "Team2") continue;
            for (qd::GameObject* o : w.FindAllWithTag(tag))
                list.push_back(o);
        }
        benchmark::DoNotOptimize(
            list[static_cast<size_t>(qd::Random::Range(0, static_cast<int>(list.size())))]);
    }
    qd::World::Get().Reset();
}
BENCHMARK(BM_CandidateList)->Arg(50)->Arg(500)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
    qd::Log::SetQuiet(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
