// The physics world's broadphase: which collision objects' bounds overlap, found through a stack
// of uniform grids. A battle is a field of thousands of small bodies that all move every step, at
// much the same density however large the battle is; a grid costs the same per body at any size,
// where a bounding-volume tree grows deeper and slower to walk as the battle grows.
// Private to the engine: it speaks Bullet, so only Physics.cpp and the engine's tests include it.
#pragma once

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace qd {

class GridBroadphase final : public btBroadphaseInterface {
  public:
    /// `cellSize` is the side of the finest cells; each coarser level's cells are four times wider.
    /// A body sits in the finest level whose cells are at least as wide as its bounds.
    explicit GridBroadphase(btScalar cellSize);
    ~GridBroadphase() override;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                   void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                 const btVector3& aabbMin = btVector3(0, 0, 0),
                 const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                  btBroadphaseAabbCallback& callback) override;
    /// Files every overlapping pair in the pair cache (new ones added, known ones kept) and drops the
    /// pairs that no longer overlap. Pairs are found in an order set by positions and creation
    /// order, never by memory addresses, and the same on any number of the frame's worker threads
    /// (Jobs), which share the filing and the search. Not from inside a worker loop.
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    btOverlappingPairCache* getOverlappingPairCache() override;
    const btOverlappingPairCache* getOverlappingPairCache() const override;
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void printStats() override {}

    /// The broadphase's own number for a proxy, fixed while the proxy lives (and then given to a new
    /// one). A caller that keeps it can set bounds without touching the proxy.
    static uint32_t IdOf(const btBroadphaseProxy* proxy);
    /// setAabb by that number.
    void SetBounds(uint32_t id, const btVector3& aabbMin, const btVector3& aabbMax);
    /// The same from one of several threads at once, each with its own ids, while nothing else uses
    /// the broadphase: only for bounds that stay in the proxy's level (false, and nothing written,
    /// when they would not: SetBounds then, on one thread). The proxy is not listed as moved for
    /// queries, so it must be followed by the pair search, which files every proxy anew.
    bool SetBoundsBeforePairs(uint32_t id, const btVector3& aabbMin, const btVector3& aabbMax);

    static constexpr int kLevels = 8;

  private:
    struct Proxy;
    struct Cell {
        uint64_t key;
        uint32_t slot;       // its place in the hash table
        uint32_t begin;      // first of its residents in `members_`
        uint32_t residents;  // bodies of the cell's own level
        uint32_t fill;       // scatter cursor while building
    };
    struct Raw {
        uint64_t key;   // a cell the body touches
        uint32_t body;  // proxy id
        uint32_t cell;  // that cell's number, once filed
    };
    struct Box {
        btVector3 min, max;
    };
    /// The cells of one level that a box touches, by their coordinates.
    struct Span {
        int x0, x1, y0, y1, z0, z1;
        double Cells() const { return (double(x1) - x0 + 1) * (double(y1) - y0 + 1) * (double(z1) - z0 + 1); }
        /// A touched cell's place in the order ForCellsIn visits them.
        uint64_t Place(int x, int y, int z) const {
            return (uint64_t(x - x0) * uint64_t(y1 - y0 + 1) + uint64_t(y - y0)) * uint64_t(z1 - z0 + 1) +
                   uint64_t(z - z0);
        }
    };
    /// A coarse body's pair found by streaming through a level, and the place of the cell that owns it.
    struct Met {
        uint64_t place;
        uint32_t other;
        bool operator<(const Met& m) const { return place != m.place ? place < m.place : other < m.other; }
    };

    /// Two proxies whose bounds meet, by id.
    struct Pair {
        uint32_t a, b;
    };

    int LevelOf(const btVector3& aabbMin, const btVector3& aabbMax) const;
    uint64_t Key(int level, const btVector3& p) const;
    int Coord(int level, btScalar v) const;
    Span SpanOf(int level, const btVector3& aabbMin, const btVector3& aabbMax) const;
    /// The table slot of the cell with `key`, added (numbered next) when new.
    uint32_t FindOrAddCell(uint64_t key);
    const Cell* FindCell(uint64_t key) const;
    template <class Visit>
    bool ForCellsIn(int level, const btVector3& aabbMin, const btVector3& aabbMax, size_t limit,
                    Visit&& visit) const;
    template <class Visit>
    void VisitUnfiled(Visit&& visit);
    template <class Visit>
    void VisitAll(Visit&& visit);
    template <class Visit>
    bool VisitResidents(int level, const btVector3& aabbMin, const btVector3& aabbMax, size_t limit,
                        Visit&& visit);
    void MarkPending(uint32_t id);
    void Rebuild();
    void FindPairs();
    void Report(uint32_t a, uint32_t b);
    /// Reports the pairs of the first `chunks` lists, list by list, each in its order.
    void ReportInOrder(const std::vector<std::vector<Pair>>& lists, size_t chunks);
    void Place(uint32_t id, const btVector3& aabbMin, const btVector3& aabbMax);
    void RemoveStale(btDispatcher* dispatcher);
    void SetLevel(uint32_t id, int level);

    std::unique_ptr<btOverlappingPairCache> cache_;
    btScalar cellSize_[kLevels];
    btScalar inverse_[kLevels];
    // Proxies by id: stable addresses, and ids of gone proxies are given to new ones. What the
    // per-step walks read lies in the arrays by id beside them, never in the proxies.
    std::deque<Proxy> storage_;
    std::vector<uint32_t> free_;
    std::vector<Box> boxes_;              // bounds by id
    std::vector<uint8_t> levels_;         // levels by id (kFree for an id not in use)
    std::vector<uint32_t> pendingEpoch_;  // by id: the epoch in which it was last listed pending
    std::vector<uint32_t> huge_;          // ids of bounds wider than the coarsest cells
    std::vector<uint32_t> pending_;       // ids created or moved since the grids were last built
    std::vector<uint32_t> coarse_;        // scratch: bodies above the finest level in use
    // Scratch of the pair search, by chunk: each chunk of cells' pairs and each chunk of coarse
    // bodies' pairs, in their order, and a coarse body's pairs with a level, to sort.
    std::vector<std::vector<Pair>> cellPairs_;
    std::vector<std::vector<Pair>> coarsePairs_;
    std::vector<std::vector<Met>> coarseMet_;
    uint32_t levelCount_[kLevels] = {};
    uint32_t liveCount_ = 0;
    std::vector<std::vector<Raw>> raw_;  // by chunk of ids: the cells each body touches, in id order
    std::vector<uint32_t> members_;      // ids, cell by cell
    std::vector<Box> memberBoxes_;       // their bounds, in the same order
    std::vector<Cell> cells_;
    // The cells by key, open addressing; a slot is one line's quarter, so a probe is one miss.
    struct TableEntry {
        uint64_t key = ~0ull;    // with the mark of the rebuild that filed it; ~0 for none
        uint32_t cell = 0;       // its number in `cells_`
        uint32_t residents = 0;  // counted while building
    };
    std::vector<TableEntry> table_;
    uint64_t tableMask_ = 0;
    uint32_t rebuild_ = 0;      // the rebuild's mark, 0 to 14, which its entries carry
    uint64_t rebuildMark_ = 0;  // the same in the keys' top bits
    int nextId_ = 1;
    int stamp_ = 0;
    uint32_t epoch_ = 1;
    uint32_t query_ = 0;
};

}  // namespace qd
