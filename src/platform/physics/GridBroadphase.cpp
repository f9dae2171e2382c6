// The grid broadphase: each body sits on the finest level whose cells are at least as wide as its
// bounds; a step files every body in the cells its bounds touch, then finds the pairs cell by cell.
//
// Sections: proxies and the grid | cells | placing proxies | pairs | ray and box queries |
// pair cache and bounds
#include "platform/physics/GridBroadphase.h"

#include <algorithm>
#include <cmath>

namespace qd {

namespace {

constexpr btScalar kLevelRatio = 4.0f;
constexpr int kCoordBits = 20;
constexpr int kCoordLimit = 1 << (kCoordBits - 1);  // cells run from -limit to limit - 1 on each axis
constexpr uint64_t kEmpty = ~0ull;                  // no key has its top bit set
constexpr int kHuge = GridBroadphase::kLevels;      // the level of bounds too wide for any grid

bool Overlap(const btVector3& minA, const btVector3& maxA, const btVector3& minB, const btVector3& maxB) {
    return minA.x() <= maxB.x() && minB.x() <= maxA.x() && minA.y() <= maxB.y() && minB.y() <= maxA.y() &&
           minA.z() <= maxB.z() && minB.z() <= maxA.z();
}

uint64_t Mix(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    return k;
}

}  // namespace

// --- proxies and the grid ------------------------------------------------------------------------

struct GridBroadphase::Proxy : btBroadphaseProxy {
    int level = 0;
    size_t liveIndex = 0;
    uint32_t pendingEpoch = 0;
    uint32_t queryStamp = 0;
    bool dead = true;
};

GridBroadphase::GridBroadphase(btScalar cellSize) : cache_(std::make_unique<btHashedOverlappingPairCache>()) {
    btScalar size = cellSize > 0.0f ? cellSize : 1.0f;
    for (int l = 0; l < kLevels; ++l) {
        cellSize_[l] = size;
        inverse_[l] = 1.0f / size;
        size *= kLevelRatio;
    }
}

GridBroadphase::~GridBroadphase() = default;

// --- cells ---------------------------------------------------------------------------------------

int GridBroadphase::LevelOf(const btVector3& aabbMin, const btVector3& aabbMax) const {
    const btVector3 extent = aabbMax - aabbMin;
    const btScalar widest = std::max(extent.x(), std::max(extent.y(), extent.z()));
    // Bounds no wider than a cell touch at most two cells along each axis.
    for (int l = 0; l < kLevels; ++l) {
        if (widest <= cellSize_[l]) return l;
    }
    return kHuge;
}

int GridBroadphase::Coord(int level, btScalar v) const {
    btScalar c = std::floor(v * inverse_[level]);
    // Far-off (or not-a-number) positions share the edge cells: they are still tested by bounds.
    if (!(c >= static_cast<btScalar>(-kCoordLimit))) c = static_cast<btScalar>(-kCoordLimit);
    if (!(c <= static_cast<btScalar>(kCoordLimit - 1))) c = static_cast<btScalar>(kCoordLimit - 1);
    return static_cast<int>(c);
}

uint64_t GridBroadphase::Key(int level, const btVector3& p) const {
    constexpr uint64_t mask = (1ull << kCoordBits) - 1;
    const auto pack = [&](btScalar v) { return static_cast<uint64_t>(Coord(level, v) + kCoordLimit) & mask; };
    return (static_cast<uint64_t>(level) << (3 * kCoordBits)) | (pack(p.x()) << (2 * kCoordBits)) |
           (pack(p.y()) << kCoordBits) | pack(p.z());
}

uint32_t GridBroadphase::FindOrAddCell(uint64_t key) {
    uint64_t slot = Mix(key) & tableMask_;
    while (tableKeys_[slot] != kEmpty) {
        if (tableKeys_[slot] == key) return tableCells_[slot];
        slot = (slot + 1) & tableMask_;
    }
    const auto index = static_cast<uint32_t>(cells_.size());
    tableKeys_[slot] = key;
    tableCells_[slot] = index;
    cells_.push_back({key, static_cast<uint32_t>(slot), 0, 0, 0});
    return index;
}

const GridBroadphase::Cell* GridBroadphase::FindCell(uint64_t key) const {
    if (tableKeys_.empty()) return nullptr;
    uint64_t slot = Mix(key) & tableMask_;
    while (tableKeys_[slot] != kEmpty) {
        if (tableKeys_[slot] == key) return &cells_[tableCells_[slot]];
        slot = (slot + 1) & tableMask_;
    }
    return nullptr;
}

/// Calls `visit(key)` for every cell of `level` that the box touches; false (and no call) when that
/// would be more than `limit` cells.
template <class Visit>
bool GridBroadphase::ForCellsIn(int level, const btVector3& aabbMin, const btVector3& aabbMax, size_t limit,
                                Visit&& visit) const {
    const int x0 = Coord(level, aabbMin.x()), x1 = Coord(level, aabbMax.x());
    const int y0 = Coord(level, aabbMin.y()), y1 = Coord(level, aabbMax.y());
    const int z0 = Coord(level, aabbMin.z()), z1 = Coord(level, aabbMax.z());
    const double count = (double(x1) - x0 + 1) * (double(y1) - y0 + 1) * (double(z1) - z0 + 1);
    if (count > static_cast<double>(limit)) return false;
    constexpr uint64_t mask = (1ull << kCoordBits) - 1;
    const uint64_t high = static_cast<uint64_t>(level) << (3 * kCoordBits);
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            for (int z = z0; z <= z1; ++z) {
                visit(high | ((static_cast<uint64_t>(x + kCoordLimit) & mask) << (2 * kCoordBits)) |
                      ((static_cast<uint64_t>(y + kCoordLimit) & mask) << kCoordBits) |
                      (static_cast<uint64_t>(z + kCoordLimit) & mask));
            }
        }
    }
    return true;
}

// --- placing proxies -----------------------------------------------------------------------------

void GridBroadphase::SetLevel(Proxy* p, int level) {
    if (p->level == level) return;
    if (p->level == kHuge) {
        huge_.erase(std::find(huge_.begin(), huge_.end(), p));
    } else {
        --levelCount_[p->level];
    }
    p->level = level;
    levels_[p->liveIndex] = static_cast<uint8_t>(level);
    if (level == kHuge) {
        huge_.push_back(p);
    } else {
        ++levelCount_[level];
    }
}

void GridBroadphase::MarkPending(Proxy* p) {
    if (p->pendingEpoch == epoch_) return;
    p->pendingEpoch = epoch_;
    pending_.push_back(p);
}

void GridBroadphase::Place(Proxy* p, const btVector3& aabbMin, const btVector3& aabbMax) {
    p->m_aabbMin = aabbMin;
    p->m_aabbMax = aabbMax;
    boxes_[p->liveIndex] = {aabbMin, aabbMax};
    SetLevel(p, LevelOf(aabbMin, aabbMax));
    MarkPending(p);
}

btBroadphaseProxy* GridBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int,
                                               void* userPtr, int collisionFilterGroup,
                                               int collisionFilterMask, btDispatcher*) {
    Proxy* p;
    if (!free_.empty()) {
        p = free_.back();
        free_.pop_back();
    } else {
        p = &storage_.emplace_back();
    }
    p->m_clientObject = userPtr;
    p->m_collisionFilterGroup = collisionFilterGroup;
    p->m_collisionFilterMask = collisionFilterMask;
    p->m_uniqueId = nextId_++;
    p->dead = false;
    p->pendingEpoch = 0;
    p->liveIndex = live_.size();
    live_.push_back(p);
    boxes_.push_back({aabbMin, aabbMax});
    levels_.push_back(0);
    p->level = 0;
    ++levelCount_[0];
    Place(p, aabbMin, aabbMax);
    return p;
}

void GridBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    auto* p = static_cast<Proxy*>(proxy);
    cache_->removeOverlappingPairsContainingProxy(p, dispatcher);
    SetLevel(p, 0);  // out of the huge list if it was there, then out of the count of level 0
    --levelCount_[0];
    const size_t at = p->liveIndex;
    Proxy* last = live_.back();
    live_[at] = last;
    boxes_[at] = boxes_.back();
    levels_[at] = levels_.back();
    last->liveIndex = at;
    MarkPending(last);  // its cells still list it under its old index
    live_.pop_back();
    boxes_.pop_back();
    levels_.pop_back();
    p->dead = true;
    p->m_clientObject = nullptr;
    free_.push_back(p);
}

void GridBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                             btDispatcher*) {
    Place(static_cast<Proxy*>(proxy), aabbMin, aabbMax);
}

void GridBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const {
    aabbMin = proxy->m_aabbMin;
    aabbMax = proxy->m_aabbMax;
}

// --- pairs ---------------------------------------------------------------------------------------

void GridBroadphase::Rebuild() {
    for (const Cell& c : cells_)
        tableKeys_[c.slot] = kEmpty;
    cells_.clear();
    raw_.clear();
    pending_.clear();
    ++epoch_;
    if (tableKeys_.empty()) {
        tableKeys_.assign(1024, kEmpty);
        tableCells_.assign(1024, 0);
        tableMask_ = 1023;
    }
    const auto n = static_cast<uint32_t>(live_.size());
    for (uint32_t i = 0; i < n; ++i) {
        const int level = levels_[i];
        if (level == kHuge) continue;
        // Bounds no wider than the level's cells touch at most eight of them (27 allows for rounding).
        ForCellsIn(level, boxes_[i].min, boxes_[i].max, 27, [&](uint64_t key) {
            // The table is kept at most half full; grow it and refile when a crowd needs more.
            if (2 * (cells_.size() + 1) > tableKeys_.size()) {
                const size_t grown = tableKeys_.size() * 2;
                tableKeys_.assign(grown, kEmpty);
                tableCells_.assign(grown, 0);
                tableMask_ = grown - 1;
                for (uint32_t c = 0; c < cells_.size(); ++c) {
                    uint64_t slot = Mix(cells_[c].key) & tableMask_;
                    while (tableKeys_[slot] != kEmpty)
                        slot = (slot + 1) & tableMask_;
                    tableKeys_[slot] = cells_[c].key;
                    tableCells_[slot] = c;
                    cells_[c].slot = static_cast<uint32_t>(slot);
                }
            }
            const uint32_t cell = FindOrAddCell(key);
            ++cells_[cell].residents;
            raw_.push_back({i, cell});
        });
    }
    uint32_t at = 0;
    for (Cell& c : cells_) {
        c.begin = at;
        c.fill = at;
        at += c.residents;
    }
    members_.resize(at);
    for (const Raw& r : raw_)
        members_[cells_[r.cell].fill++] = r.body;
}

void GridBroadphase::Report(uint32_t a, uint32_t b) {
    if (btBroadphasePair* pair = cache_->addOverlappingPair(live_[a], live_[b]))
        pair->m_internalTmpValue = stamp_;
}

void GridBroadphase::FindPairs() {
    // Two boxes meet in several cells of a level; only the cell holding the low corner of their
    // common part files the pair.
    const auto owns = [&](int level, uint64_t cell, const Box& a, const Box& b) {
        btVector3 low = a.min;
        low.setMax(b.min);
        return Key(level, low) == cell;
    };
    for (const Cell& c : cells_) {
        const int level = static_cast<int>(c.key >> (3 * kCoordBits));
        const uint32_t* residents = members_.data() + c.begin;
        for (uint32_t i = 0; i + 1 < c.residents; ++i) {
            const Box& a = boxes_[residents[i]];
            for (uint32_t j = i + 1; j < c.residents; ++j) {
                const Box& b = boxes_[residents[j]];
                if (Overlap(a.min, a.max, b.min, b.max) && owns(level, c.key, a, b))
                    Report(residents[i], residents[j]);
            }
        }
    }
    // A body meets the larger bodies of the coarser levels by looking into their cells.
    int coarse[kLevels];
    int coarseCount = 0;
    for (int l = 0; l < kLevels; ++l) {
        if (levelCount_[l] > 0) coarse[coarseCount++] = l;
    }
    const auto n = static_cast<uint32_t>(live_.size());
    for (uint32_t i = 0; i < n; ++i) {
        const int level = levels_[i];
        if (level == kHuge) continue;
        const Box& a = boxes_[i];
        for (int k = 0; k < coarseCount; ++k) {
            const int l = coarse[k];
            if (l <= level) continue;
            ForCellsIn(l, a.min, a.max, 27, [&](uint64_t key) {
                const Cell* c = FindCell(key);
                if (!c) return;
                for (uint32_t j = 0; j < c->residents; ++j) {
                    const uint32_t other = members_[c->begin + j];
                    const Box& b = boxes_[other];
                    if (Overlap(a.min, a.max, b.min, b.max) && owns(l, key, a, b)) Report(other, i);
                }
            });
        }
    }
    for (Proxy* h : huge_) {
        const Box& a = boxes_[h->liveIndex];
        for (uint32_t i = 0; i < n; ++i) {
            if (i == h->liveIndex || (levels_[i] == kHuge && i < h->liveIndex)) continue;
            if (Overlap(a.min, a.max, boxes_[i].min, boxes_[i].max))
                Report(static_cast<uint32_t>(h->liveIndex), i);
        }
    }
}

void GridBroadphase::RemoveStale(btDispatcher* dispatcher) {
    btBroadphasePairArray& pairs = cache_->getOverlappingPairArray();
    // Removing a pair moves the last one into its place; walking backwards, that one is already seen.
    for (int i = pairs.size() - 1; i >= 0; --i) {
        if (i >= pairs.size()) continue;
        const btBroadphasePair& pair = pairs[i];
        if (pair.m_internalTmpValue != stamp_)
            cache_->removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, dispatcher);
    }
}

void GridBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    if (++stamp_ == 0) stamp_ = 1;  // a new pair starts at 0: never the stamp of a step
    Rebuild();
    FindPairs();
    RemoveStale(dispatcher);
}

// --- ray and box queries -------------------------------------------------------------------------

/// The bodies a query must see that the cells do not list: the huge ones, and those created or
/// moved since the cells were built.
template <class Visit>
void GridBroadphase::VisitUnfiled(Visit&& visit) {
    for (Proxy* p : huge_)
        visit(p);
    for (Proxy* p : pending_)
        visit(p);
}

/// Calls `visit` for the residents of the level's cells that the box touches; false (and no call)
/// when that is more than `limit` cells.
template <class Visit>
bool GridBroadphase::VisitResidents(int level, const btVector3& aabbMin, const btVector3& aabbMax,
                                    size_t limit, Visit&& visit) {
    return ForCellsIn(level, aabbMin, aabbMax, limit, [&](uint64_t key) {
        const Cell* c = FindCell(key);
        if (!c) return;
        for (uint32_t i = 0; i < c->residents; ++i) {
            // A body removed since the cells were built may have left its index to another, which
            // is then in the pending list as well.
            const uint32_t index = members_[c->begin + i];
            if (index < live_.size()) visit(live_[index]);
        }
    });
}

void GridBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                             btBroadphaseRayCallback& rayCallback, const btVector3& aabbMin,
                             const btVector3& aabbMax) {
    if (++query_ == 0) query_ = 1;
    const auto visit = [&](Proxy* p) {
        if (p->dead || p->queryStamp == query_) return;
        p->queryStamp = query_;
        const btVector3 bounds[2] = {p->m_aabbMin - aabbMax, p->m_aabbMax - aabbMin};
        btScalar enter = 0.0f;
        if (btRayAabb2(rayFrom, rayCallback.m_rayDirectionInverse, rayCallback.m_signs, bounds, enter, 0.0f,
                       rayCallback.m_lambda_max))
            rayCallback.process(p);
    };
    VisitUnfiled(visit);
    const btVector3 path = rayTo - rayFrom;
    const btScalar length = path.length();
    for (int l = 0; l < kLevels; ++l) {
        if (levelCount_[l] == 0) continue;
        // The ray walks the level in pieces no longer than a cell, each touching at most eight cells.
        // A ray longer than its share of the grid (or a fat sweep) is cheaper against every body.
        const btScalar cells = std::ceil(length * inverse_[l]);
        bool walked = cells * 8.0f <= static_cast<btScalar>(live_.size());
        const int pieces = walked ? std::max(1, static_cast<int>(cells)) : 0;
        for (int k = 0; k < pieces && walked; ++k) {
            const btVector3 a = rayFrom + path * (static_cast<btScalar>(k) / pieces);
            const btVector3 b = rayFrom + path * (static_cast<btScalar>(k + 1) / pieces);
            btVector3 low = a, high = a;
            low.setMin(b);
            high.setMax(b);
            walked = VisitResidents(l, low + aabbMin, high + aabbMax, 64, visit);
        }
        if (!walked) {
            for (Proxy* p : live_)
                visit(p);
            return;
        }
    }
}

void GridBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                              btBroadphaseAabbCallback& callback) {
    if (++query_ == 0) query_ = 1;
    const auto visit = [&](Proxy* p) {
        if (p->dead || p->queryStamp == query_) return;
        p->queryStamp = query_;
        if (Overlap(aabbMin, aabbMax, p->m_aabbMin, p->m_aabbMax)) callback.process(p);
    };
    VisitUnfiled(visit);
    for (int l = 0; l < kLevels; ++l) {
        if (levelCount_[l] == 0) continue;
        // A box wider than its share of the grid is cheaper to test against every body.
        if (!VisitResidents(l, aabbMin, aabbMax, live_.size(), visit)) {
            for (Proxy* p : live_)
                visit(p);
            return;
        }
    }
}

// --- pair cache and bounds -----------------------------------------------------------------------

btOverlappingPairCache* GridBroadphase::getOverlappingPairCache() {
    return cache_.get();
}

const btOverlappingPairCache* GridBroadphase::getOverlappingPairCache() const {
    return cache_.get();
}

void GridBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    aabbMin.setValue(0, 0, 0);
    aabbMax.setValue(0, 0, 0);
    for (size_t i = 0; i < live_.size(); ++i) {
        if (i == 0) {
            aabbMin = live_[i]->m_aabbMin;
            aabbMax = live_[i]->m_aabbMax;
        } else {
            aabbMin.setMin(live_[i]->m_aabbMin);
            aabbMax.setMax(live_[i]->m_aabbMax);
        }
    }
}

}  // namespace qd
