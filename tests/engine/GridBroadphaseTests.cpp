// The grid broadphase against the plain answer: every pair of boxes that overlap, every box a ray
// passes through, every box inside a query box, step after step while boxes move, appear and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/core/Jobs.h"
#include "platform/physics/GridBroadphase.h"

namespace qd {
namespace {

constexpr btScalar kCell = 48.0f;

struct Box {
    btVector3 min, max;
    btBroadphaseProxy* proxy = nullptr;
    int id = 0;
};

bool Overlap(const Box& a, const Box& b) {
    return a.min.x() <= b.max.x() && b.min.x() <= a.max.x() && a.min.y() <= b.max.y() &&
           b.min.y() <= a.max.y() && a.min.z() <= b.max.z() && b.min.z() <= a.max.z();
}

using PairSet = std::set<std::pair<int, int>>;

class Grid : public ::testing::Test {
  protected:
    Grid()
        : config_(std::make_unique<btDefaultCollisionConfiguration>()),
          dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
          grid_(std::make_unique<GridBroadphase>(kCell)) {}

    ~Grid() override {
        for (Box& b : boxes_)
            grid_->destroyProxy(b.proxy, dispatcher_.get());
    }

    // Sizes that land on every level, on the edges between levels, and beyond the coarsest grid.
    Box RandomBox() {
        static const btScalar sizes[] = {0.2f,  3.0f,   20.0f,  47.9f,   48.0f,
                                         48.1f, 150.0f, 700.0f, 3000.0f, 5e6f};
        const btScalar size = sizes[std::uniform_int_distribution<int>(0, 9)(rng_)];
        // Mostly a crowded field; now and then far away, where the grid's coordinates run out.
        const btScalar spread = std::uniform_int_distribution<int>(0, 19)(rng_) == 0 ? 5e7f : 400.0f;
        std::uniform_real_distribution<btScalar> at(-spread, spread), stretch(0.3f, 1.0f);
        const btVector3 c(at(rng_), at(rng_), at(rng_));
        const btVector3 half(size * stretch(rng_), size * stretch(rng_), size * stretch(rng_));
        Box b;
        b.min = c - half * 0.5f;
        b.max = c + half * 0.5f;
        return b;
    }

    void Add() {
        Box b = RandomBox();
        b.id = nextId_++;
        b.proxy = grid_->createProxy(b.min, b.max, 0, reinterpret_cast<void*>(static_cast<intptr_t>(b.id)), 1,
                                     -1, dispatcher_.get());
        boxes_.push_back(b);
    }

    /// An empty grid, and the generator and ids from the start.
    void Restart(unsigned seed) {
        rng_.seed(seed);
        nextId_ = 1;
        for (Box& b : boxes_)
            grid_->destroyProxy(b.proxy, dispatcher_.get());
        boxes_.clear();
        grid_ = std::make_unique<GridBroadphase>(kCell);
    }

    void RemoveAt(size_t i) {
        grid_->destroyProxy(boxes_[i].proxy, dispatcher_.get());
        boxes_.erase(boxes_.begin() + static_cast<std::ptrdiff_t>(i));
    }

    void Move(Box& b, btScalar by) {
        std::uniform_real_distribution<btScalar> d(-by, by);
        const btVector3 step(d(rng_), d(rng_), d(rng_));
        b.min += step;
        b.max += step;
        grid_->setAabb(b.proxy, b.min, b.max, dispatcher_.get());
    }

    static int Id(const btBroadphaseProxy* p) {
        return static_cast<int>(reinterpret_cast<intptr_t>(p->m_clientObject));
    }

    PairSet Found() const {
        PairSet found;
        btBroadphasePairArray& pairs = grid_->getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            const int a = Id(pairs[i].m_pProxy0), b = Id(pairs[i].m_pProxy1);
            EXPECT_TRUE(found.insert({std::min(a, b), std::max(a, b)}).second) << "pair filed twice";
        }
        return found;
    }

    PairSet Expected() const {
        PairSet expected;
        for (size_t i = 0; i < boxes_.size(); ++i) {
            for (size_t j = i + 1; j < boxes_.size(); ++j) {
                if (Overlap(boxes_[i], boxes_[j]))
                    expected.insert(
                        {std::min(boxes_[i].id, boxes_[j].id), std::max(boxes_[i].id, boxes_[j].id)});
            }
        }
        return expected;
    }

    std::mt19937 rng_{20261223};
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<GridBroadphase> grid_;
    std::vector<Box> boxes_;
    int nextId_ = 1;
};

TEST_F(Grid, FilesExactlyTheOverlappingPairsWhileBoxesMoveAppearAndGo) {
    for (int i = 0; i < 600; ++i)
        Add();
    for (int step = 0; step < 40; ++step) {
        grid_->calculateOverlappingPairs(dispatcher_.get());
        const PairSet found = Found();
        const PairSet expected = Expected();
        ASSERT_EQ(found, expected) << "step " << step << ": " << found.size() << " found, " << expected.size()
                                   << " overlap";
        // Most boxes drift a little, a few jump across cells; some are removed and others added.
        for (size_t i = 0; i < boxes_.size(); ++i)
            Move(boxes_[i], i % 10 == 0 ? 200.0f : 4.0f);
        for (int k = 0; k < 15; ++k)
            RemoveAt(std::uniform_int_distribution<size_t>(0, boxes_.size() - 1)(rng_));
        for (int k = 0; k < 15; ++k)
            Add();
    }
    EXPECT_GT(Expected().size(), 100u);  // the field is crowded enough to mean something

    // The crowd thins out to a handful: the grid's table, sized for the crowd, still holds the cells
    // earlier rebuilds filed, and must take every one of them for empty, through the rebuild that
    // empties the table outright and beyond.
    while (boxes_.size() > 12)
        RemoveAt(boxes_.size() - 1);
    for (int step = 0; step < 20; ++step) {
        grid_->calculateOverlappingPairs(dispatcher_.get());
        ASSERT_EQ(Found(), Expected()) << "thinned, step " << step;
        for (Box& b : boxes_)
            Move(b, 60.0f);
    }
}

TEST_F(Grid, TheSameBoxesInTheSameOrderFileTheSamePairsInTheSameOrder) {
    auto run = [this] {
        Restart(7);
        for (int i = 0; i < 300; ++i)
            Add();
        std::vector<std::pair<int, int>> order;
        for (int step = 0; step < 5; ++step) {
            grid_->calculateOverlappingPairs(dispatcher_.get());
            for (Box& b : boxes_)
                Move(b, 10.0f);
        }
        btBroadphasePairArray& pairs = grid_->getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i)
            order.push_back({Id(pairs[i].m_pProxy0), Id(pairs[i].m_pProxy1)});
        return order;
    };
    const auto first = run();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(run(), first);
}

// The filing shares its bodies out among the frame's workers, and the pair search its cells and its
// coarse bodies: a field large enough for many chunks of each files the same pairs in the same order
// on any number of threads, step after step while the boxes move.
TEST_F(Grid, AWideFieldFilesTheSamePairsInTheSameOrderOnOneThreadOrSeveral) {
    auto run = [this](int threads) {
        Jobs::SetThreads(threads);
        Restart(11);
        // Small boxes over some 20,000 cells of the finest level, a fifth of them larger, and one
        // in sixty on the coarser levels.
        std::uniform_real_distribution<btScalar> x(-1500.0f, 1500.0f), y(-240.0f, 240.0f);
        for (int i = 0; i < 20000; ++i) {
            const btScalar size = i % 60 == 0  ? 150.0f + static_cast<btScalar>(i % 7) * 60.0f
                                  : i % 5 == 0 ? 30.0f
                                               : 3.0f;
            const btVector3 c(x(rng_), y(rng_), x(rng_));
            Box b;
            b.min = c - btVector3(size, size, size) * 0.5f;
            b.max = c + btVector3(size, size, size) * 0.5f;
            b.id = nextId_++;
            b.proxy =
                grid_->createProxy(b.min, b.max, 0, reinterpret_cast<void*>(static_cast<intptr_t>(b.id)), 1,
                                   -1, dispatcher_.get());
            boxes_.push_back(b);
        }
        std::vector<std::pair<int, int>> order;
        for (int step = 0; step < 3; ++step) {
            if (step > 0) {
                for (Box& b : boxes_)
                    Move(b, 20.0f);
            }
            grid_->calculateOverlappingPairs(dispatcher_.get());
            btBroadphasePairArray& pairs = grid_->getOverlappingPairCache()->getOverlappingPairArray();
            for (int i = 0; i < pairs.size(); ++i)
                order.push_back({Id(pairs[i].m_pProxy0), Id(pairs[i].m_pProxy1)});
        }
        Jobs::SetThreads(1);
        return order;
    };
    const auto alone = run(1);
    ASSERT_GT(alone.size(), 10000u);
    EXPECT_EQ(Found(), Expected());  // the last step's pairs, against the plain answer
    for (int threads : {2, 4})
        EXPECT_EQ(run(threads), alone) << threads << " threads";
}

// A large body over a crowd of small ones meets them in an order set by where they meet, whatever
// way the grid finds them: cell by cell (x, then y, then z) and by creation within a cell while it
// spans no more cells than the crowd has bodies, and in creation order beyond that.
TEST_F(Grid, ALargeBodyMeetsACrowdInTheOrderOfTheCellsWhereTheyMeet) {
    const btVector3 bigMin(-330.0f, -330.0f, -330.0f), bigMax(330.0f, 330.0f, 330.0f);  // 14³ cells
    const double bigCells = 14.0 * 14.0 * 14.0;
    for (const int crowd : {1500, 3000, 20000, 30000}) {
        SCOPED_TRACE(crowd);
        grid_ = std::make_unique<GridBroadphase>(kCell);
        std::vector<Box> small;
        std::uniform_real_distribution<btScalar> at(-400.0f, 400.0f);
        for (int i = 0; i < crowd; ++i) {
            Box b;
            const btVector3 c(at(rng_), at(rng_), at(rng_));
            b.min = c - btVector3(1.5f, 1.5f, 1.5f);
            b.max = c + btVector3(1.5f, 1.5f, 1.5f);
            b.id = i + 1;
            b.proxy =
                grid_->createProxy(b.min, b.max, 0, reinterpret_cast<void*>(static_cast<intptr_t>(b.id)), 1,
                                   -1, dispatcher_.get());
            small.push_back(b);
        }
        btBroadphaseProxy* big = grid_->createProxy(bigMin, bigMax, 0, reinterpret_cast<void*>(intptr_t{0}),
                                                    1, -1, dispatcher_.get());
        grid_->calculateOverlappingPairs(dispatcher_.get());

        std::vector<std::tuple<int, int, int, int>> expected;  // cell x, y, z of the meeting, id
        for (const Box& b : small) {
            const bool meet = b.max.x() >= bigMin.x() && b.min.x() <= bigMax.x() && b.max.y() >= bigMin.y() &&
                              b.min.y() <= bigMax.y() && b.max.z() >= bigMin.z() && b.min.z() <= bigMax.z();
            if (!meet) continue;
            const auto cell = [](btScalar v, btScalar low) {
                return static_cast<int>(std::floor(std::max(v, low) / kCell));
            };
            if (bigCells <= crowd) {
                expected.emplace_back(cell(b.min.x(), bigMin.x()), cell(b.min.y(), bigMin.y()),
                                      cell(b.min.z(), bigMin.z()), b.id);
            } else {
                expected.emplace_back(0, 0, 0, b.id);
            }
        }
        std::sort(expected.begin(), expected.end());
        std::vector<int> want, got;
        for (const auto& e : expected)
            want.push_back(std::get<3>(e));
        btBroadphasePairArray& pairs = grid_->getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            const int a = Id(pairs[i].m_pProxy0), b = Id(pairs[i].m_pProxy1);
            if (a == 0 || b == 0) got.push_back(a + b);
        }
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(got, want);
        grid_->destroyProxy(big, dispatcher_.get());
        for (Box& b : small)
            grid_->destroyProxy(b.proxy, dispatcher_.get());
    }
}

struct Collect : btBroadphaseRayCallback {
    std::vector<int> seen;
    bool process(const btBroadphaseProxy* p) override {
        seen.push_back(static_cast<int>(reinterpret_cast<intptr_t>(p->m_clientObject)));
        return true;
    }
};

struct CollectBox : btBroadphaseAabbCallback {
    std::vector<int> seen;
    bool process(const btBroadphaseProxy* p) override {
        seen.push_back(static_cast<int>(reinterpret_cast<intptr_t>(p->m_clientObject)));
        return true;
    }
};

TEST_F(Grid, RaysAndBoxQueriesMeetEveryBoxOnTheirWayOnceIncludingOnesChangedSinceTheLastStep) {
    for (int i = 0; i < 500; ++i)
        Add();
    grid_->calculateOverlappingPairs(dispatcher_.get());
    // Changes after the step: the queries of the rest of the frame must see them.
    for (size_t i = 0; i < boxes_.size(); i += 7)
        Move(boxes_[i], 150.0f);
    for (int k = 0; k < 20; ++k)
        RemoveAt(std::uniform_int_distribution<size_t>(0, boxes_.size() - 1)(rng_));
    for (int k = 0; k < 20; ++k)
        Add();

    std::uniform_real_distribution<btScalar> at(-500.0f, 500.0f);
    // Short rays, rays across the field, and one long enough to be cheaper against every box.
    const btScalar lengths[] = {5.0f, 60.0f, 900.0f, 2e5f};
    for (btScalar length : lengths) {
        for (int r = 0; r < 25; ++r) {
            const btVector3 from(at(rng_), at(rng_), at(rng_));
            const btVector3 dir = btVector3(at(rng_), at(rng_), at(rng_)).normalized();
            const btVector3 to = from + dir * length;
            Collect cb;
            cb.m_rayDirectionInverse.setValue(dir.x() == 0 ? BT_LARGE_FLOAT : 1 / dir.x(),
                                              dir.y() == 0 ? BT_LARGE_FLOAT : 1 / dir.y(),
                                              dir.z() == 0 ? BT_LARGE_FLOAT : 1 / dir.z());
            for (int k = 0; k < 3; ++k)
                cb.m_signs[k] = cb.m_rayDirectionInverse[k] < 0.0f;
            cb.m_lambda_max = length;
            grid_->rayTest(from, to, cb);
            std::vector<int> expected;
            for (const Box& b : boxes_) {
                const btVector3 bounds[2] = {b.min, b.max};
                btScalar enter = 0;
                if (btRayAabb2(from, cb.m_rayDirectionInverse, cb.m_signs, bounds, enter, 0, length))
                    expected.push_back(b.id);
            }
            std::vector<int> seen = cb.seen;
            std::sort(seen.begin(), seen.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(seen, expected) << "ray of length " << length;
        }
    }
    for (btScalar size : {1.0f, 100.0f, 2000.0f}) {
        for (int q = 0; q < 25; ++q) {
            Box query;
            const btVector3 c(at(rng_), at(rng_), at(rng_));
            query.min = c - btVector3(size, size, size);
            query.max = c + btVector3(size, size, size);
            CollectBox cb;
            grid_->aabbTest(query.min, query.max, cb);
            std::vector<int> expected;
            for (const Box& b : boxes_) {
                if (Overlap(query, b)) expected.push_back(b.id);
            }
            std::sort(cb.seen.begin(), cb.seen.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(cb.seen, expected) << "query box of half side " << size;
        }
    }
}

}  // namespace
}  // namespace qd
