#include "platform/core/World.h"

#include <algorithm>
#include <cassert>
#include <map>

namespace qd {

namespace {
std::map<std::string, World::SceneBuilder, std::less<>>& SceneRegistry() {
    static std::map<std::string, World::SceneBuilder, std::less<>> registry;
    return registry;
}
}  // namespace

FrameServers& World::Servers() {
    static constinit FrameServers servers;
    return servers;
}

World& World::Get() {
    static World world;
    return world;
}

World::World() {
    slots_.reserve(1024);
    live_.reserve(1024);
}

GameObject* Template::Prototype() const {
    if (!prototype_) prototype_ = World::Get().BuildPrototype(*this);
    return prototype_;
}

// --- objects and templates ----------------------------------------------------------------------

GameObject* World::Resolve(uint32_t index, uint32_t generation) const {
    if (index >= slots_.size()) return nullptr;
    const Slot& s = slots_[index];
    return s.generation == generation ? s.object : nullptr;
}

GameObject* World::Create(std::string name, GameObject* parent) {
    auto* obj = new GameObject();
    obj->name_ = std::move(name);
    uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.push_back({});
    }
    slots_[index].object = obj;
    obj->slot_ = index;
    obj->generation_ = slots_[index].generation;
    obj->row_ = ObjectRows::Live().Add(obj, index);
    obj->order_ = nextOrder_++;
    if (buildingPrototype_ > 0) {
        obj->prototype_ = true;
    } else {
        live_.push_back(obj);
        liveOrder_.push_back(obj->order_);
    }
    if (parent) obj->SetParent(parent);
    return obj;
}

Template* World::AddTemplate(std::string name, Template::Builder builder) {
    templates_.push_back(std::make_unique<Template>(std::move(name), std::move(builder)));
    return templates_.back().get();
}

GameObject* World::BuildPrototype(const Template& t) {
    ++buildingPrototype_;
    GameObject* root = t.builder_();
    --buildingPrototype_;
    root->activeSelf_ = false;
    SetActiveRecursive(root, false);
    return root;
}

GameObject* World::Instantiate(const Template& t, Vec3 position, Quat rotation) {
    GameObject* root = t.builder_();
    if (root->parent_) root->SetParent(nullptr);
    root->SetLocalPosition(position);
    root->SetLocalRotation(rotation);
    FlushLoads();
    return root;
}

void World::ComponentAdded(Component* component) {
    if (component->object_->prototype_) return;
    pendingLoad_.push_back(component);
    pendingStart_.emplace_back(ObjectRef(component->object_), component);
}

void World::FlushLoads() {
    // Load steps may add components or build objects; walk by index so those are taken too.
    for (size_t i = 0; i < pendingLoad_.size(); ++i) {
        Component* c = pendingLoad_[i];
        if (c->loaded_) continue;
        c->loaded_ = true;
        c->Load();
    }
    for (size_t i = 0; i < pendingLoad_.size(); ++i) {
        Component* c = pendingLoad_[i];
        if (!c->enabledCalled_ && c->object_->ActiveInHierarchy() && !c->object_->removed_) {
            c->enabledCalled_ = true;
            c->OnEnable();
        }
    }
    pendingLoad_.clear();
}

void World::Destroy(GameObject* object, float delay) {
    if (!object || object->removed_ || object->prototype_) return;
    if (delay > 0.0f) {
        schedule_.push({time_ + delay, scheduleSeq_++, ObjectRef(object), nullptr, nullptr, 0.0});
        return;
    }
    if (object->IsDestroying()) return;
    // Marks the whole subtree; the scratch stack keeps its storage from call to call.
    destroyStack_.clear();
    destroyStack_.push_back(object);
    while (!destroyStack_.empty()) {
        GameObject* o = destroyStack_.back();
        destroyStack_.pop_back();
        ObjectRows::Live().SetFlag(o->row_, ObjectRows::kDestroying, true);
        for (GameObject* c : o->children_)
            destroyStack_.push_back(c);
    }
    destroyQueue_.emplace_back(object);
}

void World::RemoveObject(GameObject* object) {
    if (object->removed_) return;
    for (auto& c : object->components_) {
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
        }
    }
    for (auto& c : object->components_) {
        if (c->loaded_) c->OnDestroy();
    }
    const std::vector<GameObject*> children = object->children_;
    for (GameObject* child : children)
        RemoveObject(child);

    UnindexTag(object);
    if (object->parent_) {
        auto& siblings = object->parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), object), siblings.end());
        object->parent_ = nullptr;
    }
    object->removed_ = true;
    Slot& s = slots_[object->slot_];
    s.object = nullptr;
    ++s.generation;
    freeSlots_.push_back(object->slot_);
    if (!object->prototype_) {
        // Found by its creation order, which the live list is sorted by: the list keeps no place in
        // the objects, so closing its gaps writes nothing into them.
        const auto place = static_cast<size_t>(
            std::lower_bound(liveOrder_.begin(), liveOrder_.end(), object->order_) - liveOrder_.begin());
        assert(place < live_.size() && liveOrder_[place] == object->order_);
        live_[place] = nullptr;
        ++liveHoles_;
        liveFirstHole_ = std::min(liveFirstHole_, place);
        for (auto& c : object->components_) {
            for (int k = 0; k < 2; ++k) {
                StepList& list = k == 0 ? updateList_ : guiList_;
                const uint32_t at = c->stepIndex_[k];
                if (at < list.entries.size() && list.entries[at].component == c.get()) {
                    list.entries[at].component = nullptr;
                    ++list.holeCount;
                    list.firstHole = std::min(list.firstHole, static_cast<size_t>(at));
                }
            }
        }
    }
    // The row goes last: the components' destructors may still read the transform.
    const uint32_t row = object->row_;
    delete object;
    ObjectRows::Live().Remove(row);
}

void World::CloseLiveGaps() {
    if (liveHoles_ == 0) return;
    // The objects before the first gap keep their places.
    size_t out = std::min(liveFirstHole_, live_.size());
    for (size_t i = out; i < live_.size(); ++i) {
        if (!live_[i]) continue;
        live_[out] = live_[i];
        liveOrder_[out++] = liveOrder_[i];
    }
    live_.resize(out);
    liveOrder_.resize(out);
    liveHoles_ = 0;
    liveFirstHole_ = SIZE_MAX;
}

void World::FlushDestroyed() {
    FlushLoads();
    while (!destroyQueue_.empty()) {
        destroyBatch_.swap(destroyQueue_);
        // An object whose ancestor went first is already gone, and its handle says so.
        for (const ObjectRef& ref : destroyBatch_) {
            if (GameObject* o = ref.Get()) RemoveObject(o);
        }
        destroyBatch_.clear();
    }
    // Closing the gaps moves every object after the first one gone, and in a big battle something
    // goes every frame: as for the step lists, the gaps wait until they are an eighth of the list.
    if (8 * liveHoles_ >= live_.size()) CloseLiveGaps();
    CompactStepList(updateList_, false);
    CompactStepList(guiList_, true);
}

// --- step lists ----------------------------------------------------------------------------------

void World::JoinStepList(Component* component, bool gui) {
    (gui ? guiList_ : updateList_).joining.emplace_back(ObjectRef(component->object_), component);
}

void World::SetStepAwake(Component* component, int list, bool awake) {
    if (component->object_->prototype_) return;  // never listed
    StepList& l = list == 0 ? updateList_ : guiList_;
    const uint32_t at = component->stepIndex_[list];
    if (at < l.entries.size() && l.entries[at].component == component) l.entries[at].asleep = !awake;
}

void Component::SetStepAwake(int list, bool awake) {
    asleep_[list] = !awake;
    if (object_) World::Get().SetStepAwake(this, list, awake);
}

void Component::SetUpdating(bool awake) {
    SetStepAwake(0, awake);
}

void Component::SetDrawingGui(bool awake) {
    SetStepAwake(1, awake);
}

namespace {
// Frame order: objects by creation, then components by their place on the object.
bool StepsBefore(const Component* a, const Component* b) {
    const uint64_t oa = a->Object().CreationOrder(), ob = b->Object().CreationOrder();
    return oa != ob ? oa < ob : a->Index() < b->Index();
}
}  // namespace

void World::SyncStepList(StepList& list, bool gui) {
    if (list.joining.empty()) return;
    const int k = gui ? 1 : 0;
    const size_t old = list.entries.size();
    for (const auto& [ref, c] : list.joining) {
        if (!ref.Get() || c->stepIndex_[k] != UINT32_MAX) continue;  // gone already, or listed
        c->stepIndex_[k] = 0;
        list.entries.push_back({c, c->object_->slot_, c->asleep_[k]});
    }
    list.joining.clear();
    const auto before = [](const StepEntry& a, const StepEntry& b) {
        return StepsBefore(a.component, b.component);
    };
    const auto mid = list.entries.begin() + static_cast<std::ptrdiff_t>(old);
    std::sort(mid, list.entries.end(), before);
    // New objects come last in creation order; only a component added to an older object needs the
    // whole list put in order again. The list may end in holes: compare with the last one listed.
    auto last = mid;
    while (last != list.entries.begin() && !(last - 1)->component)
        --last;
    if (last != list.entries.begin() && mid != list.entries.end() && before(*mid, *(last - 1))) {
        list.entries.erase(std::remove_if(list.entries.begin(), list.entries.end(),
                                          [](const StepEntry& e) { return !e.component; }),
                           list.entries.end());
        list.holeCount = 0;
        list.firstHole = SIZE_MAX;
        std::sort(list.entries.begin(), list.entries.end(), before);
        for (size_t i = 0; i < list.entries.size(); ++i)
            list.entries[i].component->stepIndex_[k] = static_cast<uint32_t>(i);
        return;
    }
    for (size_t i = old; i < list.entries.size(); ++i)
        list.entries[i].component->stepIndex_[k] = static_cast<uint32_t>(i);
}

void World::CompactStepList(StepList& list, bool gui) {
    // The walk steps over holes, and closing them moves every entry after the first and writes its
    // new place into its component: in a big battle, where something goes every frame, that is a
    // visit to most of the recent components. Close them once they are an eighth of the list.
    if (list.holeCount == 0 || 8 * list.holeCount < list.entries.size()) return;
    const int k = gui ? 1 : 0;
    size_t out = std::min(list.firstHole, list.entries.size());
    for (size_t i = out; i < list.entries.size(); ++i) {
        const StepEntry e = list.entries[i];
        if (!e.component) continue;
        e.component->stepIndex_[k] = static_cast<uint32_t>(out);
        list.entries[out++] = e;
    }
    list.entries.resize(out);
    list.holeCount = 0;
    list.firstHole = SIZE_MAX;
}

World::StepLookahead::StepLookahead(const std::vector<StepEntry>& list) : list_(list) {
    for (size_t k = 0; k < kComponentAhead; ++k)
        AskForNext();
}

void World::StepLookahead::AskForNext() {
    // A component's step reads its header and the fields after it: two lines. Its object and row
    // are asked for when the near cursor passes, by which time the component, and where the slot's
    // row is, have arrived.
    far_ = Awake(far_);
    if (far_ < list_.size()) {
        const char* c = reinterpret_cast<const char*>(list_[far_].component);
        __builtin_prefetch(c);
        __builtin_prefetch(c + 64);
        ObjectRows::Live().PrefetchSlot(list_[far_].slot);
        ++far_;
    }
    if (++passed_ <= kComponentAhead - kRowAhead) return;
    near_ = Awake(near_);
    if (near_ < list_.size()) {
        const StepEntry& e = list_[near_];
        __builtin_prefetch(&e.component->object_->row_);
        ObjectRows::Live().PrefetchRow(e.slot);
        ++near_;
    }
}

size_t World::StepLookahead::Awake(size_t from) const {
    while (from < list_.size() && (!list_[from].component || list_[from].asleep))
        ++from;
    return from;
}

void World::PrefetchAhead(std::span<GameObject* const> objects, size_t i) {
    constexpr size_t kObjectAhead = 16, kRowAhead = 8;
    if (i + kObjectAhead < objects.size()) {
        const GameObject* o = objects[i + kObjectAhead];
        __builtin_prefetch(&o->row_);
        __builtin_prefetch(&o->slot_);
    }
    if (i + kRowAhead < objects.size()) ObjectRows::Live().PrefetchRowAt(objects[i + kRowAhead]->row_);
}

// --- tag index -----------------------------------------------------------------------------------

int World::BucketFor(std::string_view tag, bool create) {
    for (size_t i = 0; i < buckets_.size(); ++i) {
        if (buckets_[i].tag == tag) return static_cast<int>(i);
    }
    if (!create) return -1;
    buckets_.push_back({std::string(tag), {}});
    return static_cast<int>(buckets_.size() - 1);
}

void World::IndexTag(GameObject* o) {
    if (o->tagBucket_ >= 0 || o->tag_.empty() || o->prototype_ || o->removed_ || !o->ActiveInHierarchy())
        return;
    const int b = BucketFor(o->tag_, true);
    auto& list = buckets_[b].objects;
    o->tagBucket_ = b;
    o->tagSlot_ = static_cast<uint32_t>(list.size());
    list.push_back(o);
}

void World::UnindexTag(GameObject* o) {
    if (o->tagBucket_ < 0) return;
    auto& list = buckets_[o->tagBucket_].objects;
    GameObject* last = list.back();
    list[o->tagSlot_] = last;
    last->tagSlot_ = o->tagSlot_;
    list.pop_back();
    o->tagBucket_ = -1;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    for (const auto& b : buckets_) {
        if (b.tag == tag) return b.objects.empty() ? nullptr : b.objects.front();
    }
    return nullptr;
}

std::span<GameObject* const> World::FindAllWithTag(std::string_view tag) const {
    for (const auto& b : buckets_) {
        if (b.tag == tag) return b.objects;
    }
    return {};
}

void World::SetActiveRecursive(GameObject* o, bool parentActive) {
    const bool now = parentActive && o->activeSelf_;
    if (now != o->ActiveInHierarchy()) {
        ObjectRows::Live().SetFlag(o->row_, ObjectRows::kActive, now);
        if (now) {
            IndexTag(o);
        } else {
            UnindexTag(o);
        }
        if (!o->prototype_) {
            for (auto& c : o->components_) {
                if (!c->loaded_) continue;
                if (now && !c->enabledCalled_) {
                    c->enabledCalled_ = true;
                    c->OnEnable();
                } else if (!now && c->enabledCalled_) {
                    c->enabledCalled_ = false;
                    c->OnDisable();
                }
            }
        }
    }
    for (GameObject* child : o->children_)
        SetActiveRecursive(child, now);
}

// --- scheduled calls -----------------------------------------------------------------------------

void World::Schedule(Component* component, Method method, float delay, float period) {
    if (!component || !method) return;
    Scheduled s{time_ + (delay > 0.0f ? delay : 0.0f),
                scheduleSeq_++,
                ObjectRef(component->object_),
                component,
                method,
                period};
    // A call asked for later from a due call, at a clock so far on (or so broken) that later reads as
    // no later, would come due again at once, for ever: it waits for the next frame instead.
    if (runningScheduled_ && delay > 0.0f && !(s.due > runningDue_) && !(s.due > time_)) {
        heldBack_.push_back(s);
        return;
    }
    schedule_.push(s);
}

void World::RunScheduled() {
    // A repeat runs as many times as its period fits into the frame, unless it has fallen further
    // behind than any frame of play can put it (a clock set far ahead): then it goes on from now.
    constexpr double kMostCatchUp = 10000.0;
    runningScheduled_ = true;
    while (!schedule_.empty() && schedule_.top().due <= time_) {
        Scheduled s = schedule_.top();
        schedule_.pop();
        GameObject* obj = s.object.Get();
        if (!obj || obj->IsDestroying()) continue;
        if (!s.component) {
            Destroy(obj);
            continue;
        }
        runningDue_ = s.due;
        (s.component->*s.method)();
        if (s.period > 0.0 && s.object.Get() && !obj->IsDestroying()) {
            const double ran = s.due;
            s.due += s.period;
            if (s.due <= time_ && time_ - s.due > kMostCatchUp * s.period) s.due = time_ + s.period;
            if (s.due > ran || s.due > time_)
                schedule_.push(s);
            else
                heldBack_.push_back(s);  // the clock cannot count this period: next frame
        }
    }
    runningScheduled_ = false;
    for (const Scheduled& s : heldBack_)
        schedule_.push(s);
    heldBack_.clear();
}

// --- scenes --------------------------------------------------------------------------------------

void World::RegisterScene(std::string name, SceneBuilder builder) {
    SceneRegistry()[std::move(name)] = std::move(builder);
}

bool World::HasScene(std::string_view name) {
    return SceneRegistry().find(name) != SceneRegistry().end();
}

std::vector<std::string> World::SceneNames() {
    std::vector<std::string> names;
    for (const auto& [name, builder] : SceneRegistry())
        names.push_back(name);
    return names;
}

bool World::LoadScene(std::string_view name, bool afterNextFrame) {
    if (!HasScene(name)) return false;
    pendingScene_.assign(name);
    holdPendingScene_ = afterNextFrame;
    return true;
}

bool World::LoadSceneNow(std::string_view name) {
    auto it = SceneRegistry().find(name);
    if (it == SceneRegistry().end()) return false;
    ClearScene();
    activeScene_.assign(name);
    pendingScene_.clear();
    holdPendingScene_ = false;
    ++sceneLoads_;
    if (sceneLoadHook_) sceneLoadHook_(activeScene_);
    const SceneBuilder builder = it->second;  // a copy: the builder may register scenes
    builder();
    FlushLoads();
    return true;
}

void World::ClearScene() {
    for (Slot& s : slots_) {
        if (!s.object) continue;
        for (auto& c : s.object->components_) {
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
        }
    }
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (!s.object) continue;
        s.object->removed_ = true;
        delete s.object;
        s.object = nullptr;
        ++s.generation;
        freeSlots_.push_back(i);
    }
    ObjectRows::Live().Clear();
    live_.clear();
    liveOrder_.clear();
    pendingLoad_.clear();
    pendingStart_.clear();
    destroyQueue_.clear();
    updateList_ = {};
    guiList_ = {};
    for (auto& b : buckets_)
        b.objects.clear();
    templates_.clear();
    schedule_ = {};
    liveHoles_ = 0;
    liveFirstHole_ = SIZE_MAX;
    if (Servers().sceneCleared) Servers().sceneCleared();
}

void World::Reset() {
    ClearScene();
    activeScene_.clear();
    pendingScene_.clear();
    holdPendingScene_ = false;
    time_ = 0.0;
    deltaTime_ = 0.0f;
    timeScale_ = 1.0f;
    frameCount_ = 0;
    quitRequested_ = false;
}

bool World::AtStart() const {
    return live_.empty() && templates_.empty() && schedule_.empty() && pendingLoad_.empty() &&
           pendingStart_.empty() && destroyQueue_.empty() && activeScene_.empty() && pendingScene_.empty() &&
           !holdPendingScene_ && time_ == 0.0 && deltaTime_ == 0.0f && timeScale_ == 1.0f &&
           frameCount_ == 0 && !quitRequested_;
}

// --- frame ---------------------------------------------------------------------------------------

void World::RunStarts() {
    // Creation steps may build objects whose creation steps are also due this frame.
    // The batch and waiting lists are members so that their storage lasts from frame to frame.
    auto& waiting = startWaiting_;
    auto& batch = startBatch_;
    waiting.clear();
    bool progress = true;
    while (progress && !pendingStart_.empty()) {
        progress = false;
        batch.clear();
        batch.swap(pendingStart_);
        for (auto& [ref, comp] : batch) {
            GameObject* obj = ref.Get();
            if (!obj || obj->IsDestroying() || comp->started_) continue;
            if (!obj->ActiveInHierarchy()) {
                waiting.emplace_back(ref, comp);
                continue;
            }
            comp->started_ = true;
            comp->Start();
            progress = true;
        }
        if (progress) {
            // Objects still inactive wait for a later pass or frame.
            pendingStart_.insert(pendingStart_.end(), waiting.begin(), waiting.end());
            waiting.clear();
        }
    }
    pendingStart_.insert(pendingStart_.end(), waiting.begin(), waiting.end());
    waiting.clear();
    batch.clear();
}

template <void (Component::*Hook)()>
void World::WalkStepList(StepList& stepList, bool gui) {
    // Objects that join during the walk (clones) have not started, so they would not run yet.
    SyncStepList(stepList, gui);
    const std::vector<StepEntry>& list = stepList.entries;  // a scene change may empty it
    const ObjectRows& rows = ObjectRows::Live();
    uint32_t current = UINT32_MAX;  // the slot of the object whose components are running
    bool skip = false;
    StepLookahead ahead(list);
    for (size_t i = 0; i < list.size(); ++i) {
        const StepEntry& e = list[i];
        if (!e.component || e.asleep) continue;
        ahead.AskForNext();
        // Objects keep their rows until the end of the frame, so the slot's row is the object's.
        const uint32_t row = rows.RowOfSlot(e.slot);
        if (e.slot != current) {
            current = e.slot;
            skip = !rows.Running(row);
        } else if (!rows.Active(row)) {
            skip = true;  // an earlier component deactivated it: the rest wait
        }
        Component* comp = e.component;
        if (!skip && comp->started_) (comp->*Hook)();
    }
}

void World::RunUpdates() {
    WalkStepList<&Component::Update>(updateList_, false);
}

void World::GuiPass() {
    WalkStepList<&Component::OnGui>(guiList_, true);
}

void World::Step(float realDt) {
    deltaTime_ = realDt * timeScale_;
    time_ += deltaTime_;
    FlushLoads();
    // Objects cloned last frame start before the physics step, so no contact reaches a component
    // whose creation step has not run; objects cloned by contact handlers start right after it.
    RunStarts();
    const FrameServers& servers = Servers();
    if (servers.stepPhysics) servers.stepPhysics(deltaTime_);
    FlushLoads();
    RunStarts();
    RunUpdates();
    if (servers.ageEffects) servers.ageEffects(deltaTime_);
    RunScheduled();
    FlushDestroyed();
    if (holdPendingScene_) {
        holdPendingScene_ = false;  // this frame still draws the screen shown with the request
    } else if (!pendingScene_.empty()) {
        const std::string next = pendingScene_;
        LoadSceneNow(next);
    }
    ++frameCount_;
}

}  // namespace qd
