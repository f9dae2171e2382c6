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
    /// order, never by memory addresses.
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    btOverlappingPairCache* getOverlappingPairCache() override;
    const btOverlappingPairCache* getOverlappingPairCache() const override;
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void printStats() override {}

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
        uint32_t body;  // index in live_
        uint32_t cell;
    };
    struct Box {
        btVector3 min, max;
    };

    int LevelOf(const btVector3& aabbMin, const btVector3& aabbMax) const;
    uint64_t Key(int level, const btVector3& p) const;
    int Coord(int level, btScalar v) const;
    uint32_t FindOrAddCell(uint64_t key);
    const Cell* FindCell(uint64_t key) const;
    template <class Visit>
    bool ForCellsIn(int level, const btVector3& aabbMin, const btVector3& aabbMax, size_t limit,
                    Visit&& visit) const;
    template <class Visit>
    void VisitUnfiled(Visit&& visit);
    template <class Visit>
    bool VisitResidents(int level, const btVector3& aabbMin, const btVector3& aabbMax, size_t limit,
                        Visit&& visit);
    void MarkPending(Proxy* p);
    void Rebuild();
    void FindPairs();
    void Report(uint32_t a, uint32_t b);
    void Place(Proxy* p, const btVector3& aabbMin, const btVector3& aabbMax);
    void RemoveStale(btDispatcher* dispatcher);
    void SetLevel(Proxy* p, int level);

    std::unique_ptr<btOverlappingPairCache> cache_;
    btScalar cellSize_[kLevels];
    btScalar inverse_[kLevels];
    std::deque<Proxy> storage_;  // stable addresses; freed proxies are reused
    std::vector<Proxy*> free_;
    std::vector<Proxy*> live_;     // every proxy in the world
    std::vector<Box> boxes_;       // their bounds, side by side for the per-step walk
    std::vector<uint8_t> levels_;  // their levels, likewise
    std::vector<Proxy*> huge_;     // bounds wider than the coarsest cells
    std::vector<Proxy*> pending_;  // created or moved since the grids were last built
    uint32_t levelCount_[kLevels] = {};
    std::vector<Raw> raw_;
    std::vector<uint32_t> members_;  // indices in live_, cell by cell
    std::vector<Cell> cells_;
    std::vector<uint64_t> tableKeys_;
    std::vector<uint32_t> tableCells_;
    uint64_t tableMask_ = 0;
    int nextId_ = 1;
    int stamp_ = 0;
    uint32_t epoch_ = 1;
    uint32_t query_ = 0;
};

}  // namespace qd
