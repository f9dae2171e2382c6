// The grid broadphase: each body sits on the finest level whose cells are at least as wide as its
// bounds; a step files every body in the cells its bounds touch, then finds the pairs cell by cell.
//
// Sections: proxies and the grid | cells | placing proxies | pairs | ray and box queries |
// pair cache and bounds
#include "platform/physics/GridBroadphase.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Jobs.h"

namespace qd {

namespace {

constexpr btScalar kLevelRatio = 4.0f;
constexpr int kCoordBits = 19;
constexpr int kCoordLimit = 1 << (kCoordBits - 1);  // cells run from -limit to limit - 1 on each axis
// A key is the level and the three coordinates, 60 bits; in the table its top four bits say which
// rebuild filed it, so that a rebuild need not empty the table first: an entry of another is empty.
constexpr int kRebuildShift = 60;
constexpr uint64_t kRebuildMask = ~0ull << kRebuildShift;
constexpr uint64_t kEmpty = ~0ull;  // filed by no rebuild: its mark is the one no rebuild uses
constexpr uint32_t kRebuildMarks = 15;
constexpr int kHuge = GridBroadphase::kLevels;  // the level of bounds too wide for any grid
constexpr uint8_t kFree = 0xFF;                 // the level of an id no proxy holds
constexpr size_t kIdChunk = 2048;               // ids per chunk of the filing's first pass
constexpr size_t kCellChunk = 2048;             // cells per chunk of the pair search
constexpr size_t kCoarseChunk = 4;              // coarse bodies per chunk of their pair search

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
    uint32_t id = 0;
    uint32_t queryStamp = 0;
};

uint32_t GridBroadphase::IdOf(const btBroadphaseProxy* proxy) {
    return static_cast<const Proxy*>(proxy)->id;
}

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
    const uint64_t filed = key | rebuildMark_;
    while ((table_[slot].key & kRebuildMask) == rebuildMark_) {
        if (table_[slot].key == filed) return static_cast<uint32_t>(slot);
        slot = (slot + 1) & tableMask_;
    }
    table_[slot] = {filed, static_cast<uint32_t>(cells_.size()), 0};
    cells_.push_back({key, static_cast<uint32_t>(slot), 0, 0, 0});
    return static_cast<uint32_t>(slot);
}

const GridBroadphase::Cell* GridBroadphase::FindCell(uint64_t key) const {
    if (table_.empty()) return nullptr;
    uint64_t slot = Mix(key) & tableMask_;
    const uint64_t filed = key | rebuildMark_;
    while ((table_[slot].key & kRebuildMask) == rebuildMark_) {
        if (table_[slot].key == filed) return &cells_[table_[slot].cell];
        slot = (slot + 1) & tableMask_;
    }
    return nullptr;
}

// Inline: every body's filing runs it, through ForCellsIn.
[[gnu::always_inline]] inline GridBroadphase::Span GridBroadphase::SpanOf(int level, const btVector3& aabbMin,
                                                                          const btVector3& aabbMax) const {
    return {Coord(level, aabbMin.x()), Coord(level, aabbMax.x()), Coord(level, aabbMin.y()),
            Coord(level, aabbMax.y()), Coord(level, aabbMin.z()), Coord(level, aabbMax.z())};
}

/// Calls `visit(key)` for every cell of `level` that the box touches; false (and no call) when that
/// would be more than `limit` cells.
template <class Visit>
bool GridBroadphase::ForCellsIn(int level, const btVector3& aabbMin, const btVector3& aabbMax, size_t limit,
                                Visit&& visit) const {
    const Span span = SpanOf(level, aabbMin, aabbMax);
    if (span.Cells() > static_cast<double>(limit)) return false;
    const auto [x0, x1, y0, y1, z0, z1] = span;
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

void GridBroadphase::SetLevel(uint32_t id, int level) {
    const int was = levels_[id];
    if (was == level) return;
    if (was == kHuge) {
        huge_.erase(std::find(huge_.begin(), huge_.end(), id));
    } else if (was != kFree) {
        --levelCount_[was];
    }
    levels_[id] = static_cast<uint8_t>(level);
    if (level == kHuge) {
        huge_.push_back(id);
    } else if (level != kFree) {
        ++levelCount_[level];
    }
}

void GridBroadphase::MarkPending(uint32_t id) {
    if (pendingEpoch_[id] == epoch_) return;
    pendingEpoch_[id] = epoch_;
    pending_.push_back(id);
}

void GridBroadphase::Place(uint32_t id, const btVector3& aabbMin, const btVector3& aabbMax) {
    boxes_[id] = {aabbMin, aabbMax};
    SetLevel(id, LevelOf(aabbMin, aabbMax));
    MarkPending(id);
}

btBroadphaseProxy* GridBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int,
                                               void* userPtr, int collisionFilterGroup,
                                               int collisionFilterMask, btDispatcher*) {
    uint32_t id;
    if (!free_.empty()) {
        id = free_.back();
        free_.pop_back();
    } else {
        id = static_cast<uint32_t>(storage_.size());
        storage_.emplace_back().id = id;
        boxes_.emplace_back();
        levels_.push_back(kFree);
        pendingEpoch_.push_back(0);
    }
    Proxy* p = &storage_[id];
    p->m_clientObject = userPtr;
    p->m_collisionFilterGroup = collisionFilterGroup;
    p->m_collisionFilterMask = collisionFilterMask;
    p->m_uniqueId = nextId_++;
    p->m_aabbMin = aabbMin;
    p->m_aabbMax = aabbMax;
    pendingEpoch_[id] = 0;
    ++liveCount_;
    Place(id, aabbMin, aabbMax);
    return p;
}

void GridBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    auto* p = static_cast<Proxy*>(proxy);
    cache_->removeOverlappingPairsContainingProxy(p, dispatcher);
    // The cells may still list the id until they are next built; queries skip a free one, and a new
    // proxy given the id is pending (and so seen) until then.
    SetLevel(p->id, kFree);
    --liveCount_;
    p->m_clientObject = nullptr;
    free_.push_back(p->id);
}

void GridBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                             btDispatcher*) {
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    Place(static_cast<Proxy*>(proxy)->id, aabbMin, aabbMax);
}

void GridBroadphase::SetBounds(uint32_t id, const btVector3& aabbMin, const btVector3& aabbMax) {
    Place(id, aabbMin, aabbMax);
}

bool GridBroadphase::SetBoundsBeforePairs(uint32_t id, const btVector3& aabbMin, const btVector3& aabbMax) {
    const int level = LevelOf(aabbMin, aabbMax);
    if (level == kHuge || level != levels_[id]) return false;
    boxes_[id] = {aabbMin, aabbMax};
    return true;
}

void GridBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const {
    const Box& b = boxes_[static_cast<Proxy*>(proxy)->id];
    aabbMin = b.min;
    aabbMax = b.max;
}

// --- pairs ---------------------------------------------------------------------------------------

void GridBroadphase::Rebuild() {
    // Empty the table: slot by slot when the cells are few beside it; when they are not (a big
    // battle's table is megabytes), by taking the next mark, which makes every entry filed before it
    // empty, and outright only when the marks come round again, every fifteenth time.
    if (8 * cells_.size() < table_.size()) {
        for (const Cell& c : cells_)
            table_[c.slot].key = kEmpty;
    } else {
        if (++rebuild_ == kRebuildMarks) {
            rebuild_ = 0;
            std::fill(table_.begin(), table_.end(), TableEntry{});
        }
        rebuildMark_ = static_cast<uint64_t>(rebuild_) << kRebuildShift;
    }
    cells_.clear();
    pending_.clear();
    ++epoch_;
    if (table_.empty()) {
        table_.assign(1024, {});
        tableMask_ = 1023;
    }
    // First the cells each body touches, in id order: one pass over the packed bounds, in chunks of
    // ids on the frame's workers, each chunk's list in its order.
    const auto n = static_cast<uint32_t>(levels_.size());
    const size_t chunks = (n + kIdChunk - 1) / kIdChunk;
    if (raw_.size() < chunks) raw_.resize(chunks);
    auto file = [&](size_t begin, size_t end) {
        std::vector<Raw>& raw = raw_[begin / kIdChunk];
        raw.clear();
        for (auto i = static_cast<uint32_t>(begin); i < end; ++i) {
            const int level = levels_[i];
            if (level >= kHuge) continue;  // huge or free
            // Bounds no wider than the level's cells touch at most eight of them (27 allows for rounding).
            ForCellsIn(level, boxes_[i].min, boxes_[i].max, 27, [&](uint64_t key) {
                raw.push_back({key, i, 0});
            });
        }
    };
    Jobs::For(n, kIdChunk, file);
    // Then each into its cell in that same order, so cells are numbered as they are first met. In a
    // big battle the table and the cells are larger than the nearer caches, and the bodies lie in
    // no spatial order: ask for the table's slot some entries ahead.
    constexpr size_t kSlotAhead = 16, kCellAhead = 8;
    for (size_t k = 0; k < chunks; ++k) {
        std::vector<Raw>& raw = raw_[k];
        for (size_t j = 0; j < raw.size(); ++j) {
            if (j + kSlotAhead < raw.size()) {
                const uint64_t slot = Mix(raw[j + kSlotAhead].key) & tableMask_;
                __builtin_prefetch(&table_[slot]);
            }
            // The table is kept at most half full; grow it and refile when a crowd needs more.
            if (2 * (cells_.size() + 1) > table_.size()) {
                const size_t grown = table_.size() * 2;
                std::vector<TableEntry> counted(grown);
                counted.swap(table_);
                tableMask_ = grown - 1;
                for (uint32_t c = 0; c < cells_.size(); ++c) {
                    uint64_t slot = Mix(cells_[c].key) & tableMask_;
                    while (table_[slot].key != kEmpty)
                        slot = (slot + 1) & tableMask_;
                    table_[slot] = {cells_[c].key | rebuildMark_, c, counted[cells_[c].slot].residents};
                    cells_[c].slot = static_cast<uint32_t>(slot);
                }
            }
            // Counted in the table's slot, already asked for, rather than in the cell.
            TableEntry& entry = table_[FindOrAddCell(raw[j].key)];
            ++entry.residents;
            raw[j].cell = entry.cell;
        }
    }
    uint32_t at = 0;
    for (size_t c = 0; c < cells_.size(); ++c) {
        if (c + kSlotAhead < cells_.size()) __builtin_prefetch(&table_[cells_[c + kSlotAhead].slot]);
        Cell& cell = cells_[c];
        cell.residents = table_[cell.slot].residents;
        cell.begin = at;
        cell.fill = at;
        at += cell.residents;
    }
    // Each cell's residents side by side, with their bounds, for the pair search to read in order.
    members_.resize(at);
    memberBoxes_.resize(at);
    for (size_t k = 0; k < chunks; ++k) {
        const std::vector<Raw>& raw = raw_[k];
        for (size_t j = 0; j < raw.size(); ++j) {
            if (j + kCellAhead < raw.size()) __builtin_prefetch(&cells_[raw[j + kCellAhead].cell]);
            const Raw& r = raw[j];
            const uint32_t to = cells_[r.cell].fill++;
            members_[to] = r.body;
            memberBoxes_[to] = boxes_[r.body];
        }
    }
}

void GridBroadphase::Report(uint32_t a, uint32_t b) {
    if (btBroadphasePair* pair = cache_->addOverlappingPair(&storage_[a], &storage_[b]))
        pair->m_internalTmpValue = stamp_;
}

void GridBroadphase::ReportInOrder(const std::vector<std::vector<Pair>>& lists, size_t chunks) {
    for (size_t k = 0; k < chunks; ++k) {
        for (const Pair& p : lists[k])
            Report(p.a, p.b);
    }
}

void GridBroadphase::FindPairs() {
    // Two boxes meet in several cells of a level; only the cell holding the low corner of their
    // common part files the pair.
    const auto owns = [&](int level, uint64_t cell, const Box& a, const Box& b) {
        btVector3 low = a.min;
        low.setMax(b.min);
        return Key(level, low) == cell;
    };
    // The cells are searched in chunks on the frame's workers, each chunk listing what it meets;
    // the lists are then filed in the cells' order, as one pass over the cells would file them.
    const size_t chunks = (cells_.size() + kCellChunk - 1) / kCellChunk;
    if (cellPairs_.size() < chunks) cellPairs_.resize(chunks);
    auto search = [&](size_t begin, size_t end) {
        std::vector<Pair>& found = cellPairs_[begin / kCellChunk];
        found.clear();
        for (size_t k = begin; k < end; ++k) {
            const Cell& c = cells_[k];
            const int level = static_cast<int>(c.key >> (3 * kCoordBits));
            const uint32_t* residents = members_.data() + c.begin;
            const Box* bounds = memberBoxes_.data() + c.begin;
            for (uint32_t i = 0; i + 1 < c.residents; ++i) {
                const Box& a = bounds[i];
                for (uint32_t j = i + 1; j < c.residents; ++j) {
                    const Box& b = bounds[j];
                    if (Overlap(a.min, a.max, b.min, b.max) && owns(level, c.key, a, b))
                        found.push_back({residents[i], residents[j]});
                }
            }
        }
    };
    Jobs::For(cells_.size(), kCellChunk, search);
    ReportInOrder(cellPairs_, chunks);
    // The few larger bodies of the coarser levels meet the smaller ones by looking into the cells of
    // each finer level that their bounds touch, in the cells' order, or, where that would be more
    // cells than the level has bodies, by testing every body of it in id order. In a big battle a
    // look-up into the table is a scattered read from memory, several times the cost of testing a
    // body in a stream: there a body that spans more than an eighth of a cell per body of the level
    // streams through them all instead, and puts what it meets in the order the cells would have
    // given. In a small one the table sits in the nearer caches and the look-ups stay.
    constexpr double kLookUpsPerBody = 1.0 / 8.0;
    constexpr uint32_t kStreamedLevel = 16384;
    int finest = kLevels;
    for (int l = 0; l < kLevels && finest == kLevels; ++l) {
        if (levelCount_[l] > 0) finest = l;
    }
    const auto n = static_cast<uint32_t>(levels_.size());
    coarse_.clear();
    for (uint32_t i = 0; i < n; ++i) {
        const int level = levels_[i];
        if (level > finest && level < kHuge) coarse_.push_back(i);
    }
    // Each coarse body's pairs are found on the frame's workers, a few bodies a chunk, and filed
    // after in the bodies' order.
    const size_t coarseChunks = (coarse_.size() + kCoarseChunk - 1) / kCoarseChunk;
    if (coarsePairs_.size() < coarseChunks) coarsePairs_.resize(coarseChunks);
    if (coarseMet_.size() < coarseChunks) coarseMet_.resize(coarseChunks);
    auto meet = [&](size_t begin, size_t end) {
        std::vector<Pair>& found = coarsePairs_[begin / kCoarseChunk];
        std::vector<Met>& met = coarseMet_[begin / kCoarseChunk];
        found.clear();
        for (size_t k = begin; k < end; ++k) {
            const uint32_t big = coarse_[k];
            const Box& a = boxes_[big];
            const int top = levels_[big];
            for (int l = finest; l < top; ++l) {
                if (levelCount_[l] == 0) continue;
                const Span span = SpanOf(l, a.min, a.max);
                const double cells = span.Cells();
                if (levelCount_[l] >= kStreamedLevel && cells > kLookUpsPerBody * levelCount_[l] &&
                    cells <= levelCount_[l]) {
                    met.clear();
                    for (uint32_t other = 0; other < n; ++other) {
                        if (levels_[other] != l) continue;
                        const Box& b = boxes_[other];
                        if (!Overlap(a.min, a.max, b.min, b.max)) continue;
                        btVector3 low = a.min;
                        low.setMax(b.min);  // in the cell that owns the pair
                        met.push_back(
                            {span.Place(Coord(l, low.x()), Coord(l, low.y()), Coord(l, low.z())), other});
                    }
                    std::sort(met.begin(), met.end());
                    for (const Met& m : met)
                        found.push_back({m.other, big});
                    continue;
                }
                const bool looked = ForCellsIn(l, a.min, a.max, levelCount_[l], [&](uint64_t key) {
                    const Cell* c = FindCell(key);
                    if (!c) return;
                    for (uint32_t j = 0; j < c->residents; ++j) {
                        const uint32_t other = members_[c->begin + j];
                        const Box& b = boxes_[other];
                        if (Overlap(a.min, a.max, b.min, b.max) && owns(l, key, b, a))
                            found.push_back({other, big});
                    }
                });
                if (looked) continue;
                for (uint32_t other = 0; other < n; ++other) {
                    if (levels_[other] != l) continue;
                    const Box& b = boxes_[other];
                    if (Overlap(a.min, a.max, b.min, b.max)) found.push_back({other, big});
                }
            }
        }
    };
    Jobs::For(coarse_.size(), kCoarseChunk, meet);
    ReportInOrder(coarsePairs_, coarseChunks);
    for (uint32_t h : huge_) {
        const Box& a = boxes_[h];
        for (uint32_t i = 0; i < n; ++i) {
            const int level = levels_[i];
            if (i == h || level == kFree || (level == kHuge && i < h)) continue;
            if (Overlap(a.min, a.max, boxes_[i].min, boxes_[i].max)) Report(h, i);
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
    for (uint32_t id : huge_)
        visit(id);
    for (uint32_t id : pending_)
        visit(id);
}

template <class Visit>
void GridBroadphase::VisitAll(Visit&& visit) {
    for (uint32_t id = 0; id < levels_.size(); ++id)
        visit(id);
}

/// Calls `visit` for the residents of the level's cells that the box touches; false (and no call)
/// when that is more than `limit` cells.
template <class Visit>
bool GridBroadphase::VisitResidents(int level, const btVector3& aabbMin, const btVector3& aabbMax,
                                    size_t limit, Visit&& visit) {
    return ForCellsIn(level, aabbMin, aabbMax, limit, [&](uint64_t key) {
        const Cell* c = FindCell(key);
        if (!c) return;
        // A body gone since the cells were built may have left its id to a new one, which is then in
        // the pending list as well.
        for (uint32_t i = 0; i < c->residents; ++i)
            visit(members_[c->begin + i]);
    });
}

void GridBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                             btBroadphaseRayCallback& rayCallback, const btVector3& aabbMin,
                             const btVector3& aabbMax) {
    if (++query_ == 0) query_ = 1;
    const auto visit = [&](uint32_t id) {
        Proxy* p = &storage_[id];
        if (levels_[id] == kFree || p->queryStamp == query_) return;
        p->queryStamp = query_;
        const btVector3 bounds[2] = {boxes_[id].min - aabbMax, boxes_[id].max - aabbMin};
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
        bool walked = cells * 8.0f <= static_cast<btScalar>(liveCount_);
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
            VisitAll(visit);
            return;
        }
    }
}

void GridBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                              btBroadphaseAabbCallback& callback) {
    if (++query_ == 0) query_ = 1;
    const auto visit = [&](uint32_t id) {
        Proxy* p = &storage_[id];
        if (levels_[id] == kFree || p->queryStamp == query_) return;
        p->queryStamp = query_;
        if (Overlap(aabbMin, aabbMax, boxes_[id].min, boxes_[id].max)) callback.process(p);
    };
    VisitUnfiled(visit);
    for (int l = 0; l < kLevels; ++l) {
        if (levelCount_[l] == 0) continue;
        // A box wider than its share of the grid is cheaper to test against every body.
        if (!VisitResidents(l, aabbMin, aabbMax, liveCount_, visit)) {
            VisitAll(visit);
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
    bool first = true;
    for (uint32_t id = 0; id < levels_.size(); ++id) {
        if (levels_[id] == kFree) continue;
        if (first) {
            aabbMin = boxes_[id].min;
            aabbMax = boxes_[id].max;
            first = false;
        } else {
            aabbMin.setMin(boxes_[id].min);
            aabbMax.setMax(boxes_[id].max);
        }
    }
}

}  // namespace qd
