#include "ui/HudBoxes.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "ui/UserInterface.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

constexpr float kGap = 6.0f;       // reference pixels kept between an element moved and what it met
constexpr float kAdvance = 0.62f;  // a character's width as a share of the font size (DejaVu Sans)
constexpr int kMoves = 6;          // how often an element may move on before it stays where it is
constexpr std::string_view kShadow = "Shadow";

bool IsShadow(const GameObject& o) {
    return std::string_view(o.Name()).ends_with(kShadow);
}

}  // namespace

HudBoxes::Box HudBoxes::RectBox(const UiRect& rect) {
    const UiRect::Box b = rect.ScreenBox();
    const float height = static_cast<float>(Screen::Height());
    Box box;
    box.min = Vec2(std::min(b.x, b.x + b.width), height - std::max(b.y, b.y + b.height));
    box.max = Vec2(std::max(b.x, b.x + b.width), height - std::min(b.y, b.y + b.height));
    return box;
}

HudBoxes::Box HudBoxes::TextBox(const UiLabel& label) {
    const UiRect* rect = label.Object().GetComponent<UiRect>();
    if (!rect || label.text.empty()) return Box{};
    const Box r = RectBox(*rect);
    const float size = label.fontSize * Screen::UiScale();
    // The longest line in characters (a byte that starts no character adds none), and the lines.
    int lines = 1, longest = 0, run = 0;
    for (const char c : label.text) {
        if (c == '\n') {
            longest = std::max(longest, run);
            run = 0;
            ++lines;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++run;
        }
    }
    longest = std::max(longest, run);
    if (label.text.back() == '\n') --lines;
    const float width = std::min(r.max.x - r.min.x, static_cast<float>(longest) * size * kAdvance);
    const float tall = std::min(r.max.y - r.min.y, static_cast<float>(lines) * size);
    Box box;
    box.min.x = label.align == UiLabel::Align::Left    ? r.min.x
                : label.align == UiLabel::Align::Right ? r.max.x - width
                                                       : (r.min.x + r.max.x - width) * 0.5f;
    box.min.y = label.valign == UiLabel::VAlign::Top      ? r.min.y
                : label.valign == UiLabel::VAlign::Bottom ? r.max.y - tall
                                                          : (r.min.y + r.max.y - tall) * 0.5f;
    box.max = box.min + Vec2(width, tall);
    return box;
}

bool HudBoxes::OverParts(const GameObject& mark, const Box& box) {
    for (const GameObject* c : mark.Children()) {
        if (IsShadow(*c) || !c->ActiveSelf() || c->GetComponent<UiLabel>()) continue;
        if (const UiRect* r = c->GetComponent<UiRect>(); r && RectBox(*r).Overlaps(box)) return true;
    }
    return false;
}

HudBoxes* HudBoxes::Main() {
    GameObject* hud = World::Get().FindWithTag(Tags::UserInterface);
    return hud ? hud->GetComponent<HudBoxes>() : nullptr;
}

void HudBoxes::Add(std::string_view name, BoxOf box, Kind kind) {
    Element e;
    e.name = name;
    e.kind = kind;
    e.box = std::move(box);
    elements_.push_back(std::move(e));
}

void HudBoxes::AddRect(std::string_view name, Ref<UiRect> rect, Kind kind, Give give) {
    Element e;
    e.name = name;
    e.kind = kind;
    e.rect = rect;
    e.give = std::move(give);
    elements_.push_back(std::move(e));
}

void HudBoxes::AddRectBefore(std::string_view before, std::string_view name, Ref<UiRect> rect, Kind kind,
                             Give give) {
    AddRect(name, rect, kind, std::move(give));
    for (size_t i = 0; i + 1 < elements_.size(); ++i) {
        if (elements_[i].name != before) continue;
        std::rotate(elements_.begin() + static_cast<std::ptrdiff_t>(i), elements_.end() - 1, elements_.end());
        break;
    }
}

void HudBoxes::AddRect(std::string_view name, std::function<UiRect*()> find, Kind kind, Give give) {
    Element e;
    e.name = name;
    e.kind = kind;
    e.find = std::move(find);
    e.give = std::move(give);
    elements_.push_back(std::move(e));
}

bool HudBoxes::Current(Element& e, Box* box) {
    if (e.box) return e.box(box) && !box->Empty();
    if (!e.rect && e.find) e.rect = e.find();
    const UiRect* rect = e.rect.Get();
    if (!rect || !(rect->Object().ActiveInHierarchy() || e.hiddenByCover || e.dropped)) return false;
    const UiLabel* label = rect->Object().GetComponent<UiLabel>();
    *box = label ? TextBox(*label) : RectBox(*rect);
    return !box->Empty();
}

bool HudBoxes::Place(Element& e, Box* box) {
    UiRect* rect = e.rect.Get();
    const float s = Screen::UiScale();
    const Vec2 screen(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
    // Nothing moves onto the crosshair and the hit marker round it.
    Box cross{};
    if (const UiRect* c = crosshair.Get()) {
        cross = RectBox(*c);
        cross.min -= Vec2(kGap * s);
        cross.max += Vec2(kGap * s);
    }
    auto taken = [&](const Box& b) {
        if (b.min.x < 0.0f || b.min.y < 0.0f || b.max.x > screen.x || b.max.y > screen.y) return true;
        for (const Entry& other : entries_) {
            if (other.kind == Kind::Fixed && other.box.Overlaps(b)) return true;
        }
        return false;
    };
    if (!taken(*box)) return true;
    if (!rect) return false;
    auto put = [&](const Spot& spot) {
        rect->anchor = spot.anchor;
        rect->pivot = spot.pivot;
        rect->offset = spot.offset;
        Current(e, box);
    };
    auto meets = [&](const Box& b) { return taken(b) || (!cross.Empty() && cross.Overlaps(b)); };
    std::vector<Spot>& spots = e.give.spots;
    for (size_t k = 0; k <= spots.size(); ++k) {
        const Spot& spot = k == 0 ? e.home : spots[k - 1];
        if (k > 0) {
            put(spot);
            if (!meets(*box)) return true;
        }
        for (const Vec2 nudge : e.give.nudges) {
            put(spot);
            const Vec2 dir = glm::normalize(nudge);
            for (int move = 0; move < kMoves && meets(*box); ++move) {
                // The least step along the nudge that clears every box it meets now.
                float step = 0.0f;
                auto clear = [&](const Box& other) {
                    float need = 1e9f;
                    if (dir.y > 0.01f) need = std::min(need, (other.max.y - box->min.y) / dir.y);
                    if (dir.y < -0.01f) need = std::min(need, (box->max.y - other.min.y) / -dir.y);
                    if (dir.x > 0.01f) need = std::min(need, (other.max.x - box->min.x) / dir.x);
                    if (dir.x < -0.01f) need = std::min(need, (box->max.x - other.min.x) / -dir.x);
                    step = std::max(step, need);
                };
                for (const Entry& other : entries_) {
                    if (other.kind == Kind::Fixed && other.box.Overlaps(*box)) clear(other.box);
                }
                if (!cross.Empty() && cross.Overlaps(*box)) clear(cross);
                if (step <= 0.0f || step > 1e8f) break;  // off the screen, with nothing to move past
                step += kGap * s;
                // The rect's offset is in reference pixels with y up.
                rect->offset += Vec2(dir.x, -dir.y) * (step / s);
                Current(e, box);
            }
            if (!meets(*box)) return true;
        }
    }
    put(e.home);
    return false;
}

void HudBoxes::Layout() {
    entries_.clear();
    coverShown_ = false;
    // Covers first: what shows under them is hidden, and nothing is placed on them.
    for (Element& e : elements_) {
        Box box;
        if (e.kind != Kind::Cover || !Current(e, &box)) continue;
        coverShown_ = true;
        entries_.push_back(Entry{e.name, box, Kind::Cover});
    }
    for (Element& e : elements_) {
        if (e.kind == Kind::Cover) continue;
        if (UiRect* rect = e.rect.Get(); rect && !e.homeTaken) {
            e.home = Spot{rect->anchor, rect->pivot, rect->offset};
            e.homeTaken = true;
        }
        Box box;
        if (!Current(e, &box)) continue;
        const bool placed = Place(e, &box);
        // No free place: an element that may be dropped is hidden until there is one.
        if (UiRect* rect = e.rect.Get(); rect && e.give.drop) {
            if (!placed && rect->Object().ActiveSelf()) {
                rect->Object().SetActive(false);
                e.dropped = true;
            } else if (placed && e.dropped) {
                e.dropped = false;
                rect->Object().SetActive(true);
            }
            if (!placed) continue;
        }
        bool covered = false;
        for (const Entry& c : entries_) {
            if (c.kind == Kind::Cover && c.box.Overlaps(box)) covered = true;
        }
        // Under an open panel it is hidden, and back as the panel goes.
        if (UiRect* rect = e.rect.Get()) {
            GameObject& o = rect->Object();
            if (covered && o.ActiveSelf()) {
                o.SetActive(false);
                e.hiddenByCover = true;
            } else if (!covered && e.hiddenByCover) {
                e.hiddenByCover = false;
                o.SetActive(true);
            }
        }
        if (!covered) entries_.push_back(Entry{e.name, box, Kind::Fixed});
    }
    placed_ = entries_.size();

    // The crosshair's own parts, the lead pip and the lock's frame, placed by the aim marks before
    // the pass: marks that are drawn whatever else is there.
    // Under an open panel they are hidden: the crosshair until the panel goes, the pip and the lock's
    // frame until the aim marks place them again.
    auto underCover = [&](const UiRect* r) { return r && UnderCover(RectBox(*r)); };
    if (UiRect* cross = crosshair.Get()) {
        GameObject& o = cross->Object();
        const bool covered = underCover(cross);
        if (covered && o.ActiveSelf()) {
            o.SetActive(false);
            crosshairHidden_ = true;
        } else if (!covered && crosshairHidden_) {
            crosshairHidden_ = false;
            o.SetActive(true);
        }
    }
    for (const ObjectRef& mark : {leadPip, lockMark}) {
        if (GameObject* o = mark.Get(); o && o->ActiveSelf() && underCover(o->GetComponent<UiRect>()))
            o->SetActive(false);
    }
    auto parts = [&](const GameObject* o, std::string_view name) {
        if (!o || !o->ActiveInHierarchy()) return;
        for (const GameObject* c : o->Children()) {
            if (IsShadow(*c) || !c->ActiveSelf()) continue;
            if (const UiLabel* l = c->GetComponent<UiLabel>()) {
                const Box b = TextBox(*l);
                if (!b.Empty()) Mark(c->Name(), b);
            } else if (const UiRect* r = c->GetComponent<UiRect>()) {
                Mark(name, RectBox(*r));
            }
        }
    };
    if (const UiRect* cross = crosshair.Get()) parts(&cross->Object(), "Crosshair");
    if (const GameObject* pip = leadPip.Get(); pip && pip->ActiveInHierarchy()) {
        if (const UiRect* r = pip->GetComponent<UiRect>()) Mark("LeadPip", RectBox(*r));
    }
    parts(lockMark.Get(), "LockMark");
}

void HudBoxes::OnGui() {
    Layout();
}

bool HudBoxes::UnderCover(const Box& box) const {
    for (size_t i = 0; i < placed_; ++i) {
        if (entries_[i].kind == Kind::Cover && entries_[i].box.Overlaps(box)) return true;
    }
    return false;
}

bool HudBoxes::Free(const Box& box) const {
    for (const Entry& e : entries_) {
        if (e.box.Overlaps(box)) return false;
    }
    return true;
}

bool HudBoxes::Claim(std::string_view name, const Box& box) {
    if (!Free(box)) return false;
    Mark(name, box);
    return true;
}

void HudBoxes::Mark(std::string_view name, const Box& box) {
    entries_.push_back(Entry{name, box, Kind::Mark});
}

Vec2 HudBoxes::ShortOf(Vec2 centre, Vec2 at, float half) const {
    Vec2 p = at;
    const Vec2 d = at - centre;
    const float length = glm::length(d);
    if (length < 1e-3f) return p;
    const Vec2 dir = d / length;
    float t = length;
    for (int round = 0; round < kMoves; ++round) {
        bool moved = false;
        for (size_t i = 0; i < placed_; ++i) {
            const Box grown{entries_[i].box.min - Vec2(half), entries_[i].box.max + Vec2(half)};
            if (!(p.x > grown.min.x && p.x < grown.max.x && p.y > grown.min.y && p.y < grown.max.y)) continue;
            // Where the line from the centre enters the grown box: the arrow stops just before it.
            float enter = 0.0f;
            for (int axis = 0; axis < 2; ++axis) {
                if (std::abs(dir[axis]) < 1e-6f) continue;
                const float edge = dir[axis] > 0.0f ? grown.min[axis] : grown.max[axis];
                enter = std::max(enter, (edge - centre[axis]) / dir[axis]);
            }
            t = std::max(0.0f, std::min(t, enter - 1.0f));
            p = centre + dir * t;
            moved = true;
        }
        if (!moved) break;
    }
    return p;
}

HudBoxes& AddHudBoxes(GameObject* hud) {
    auto& boxes = hud->AddComponent<HudBoxes>();
    auto rect = [hud](const char* name) {
        GameObject* o = hud->FindChild(name);
        return Ref<UiRect>(o ? o->GetComponent<UiRect>() : nullptr);
    };
    // In order of who keeps their place: the corners and the bottom first, then what may move.
    boxes.AddRect("PauseButton", rect("PauseButton"));
    boxes.AddRect("GamepadIcon", rect("GamepadIcon"));
    boxes.AddRect("ScoreText", rect("ScoreText"));
    boxes.AddRect("HealthFrame", rect("HealthFrame"));
    boxes.AddRect("WeaponText", rect("WeaponText"), HudBoxes::Kind::Fixed, {{Vec2(0.0f, -1.0f)}, {}, false});
    boxes.AddRect("PauseMenu", rect("PauseMenu"), HudBoxes::Kind::Cover);
    // The bar over a replay being watched, once it is built (found through its tag's index).
    boxes.AddRect(
        "ReplayBar",
        []() -> UiRect* {
            GameObject* bar = World::Get().FindWithTag(Tags::ReplayBar);
            return bar ? bar->GetComponent<UiRect>() : nullptr;
        },
        HudBoxes::Kind::Cover);
    if (const UserInterface* ui = hud->GetComponent<UserInterface>()) {
        boxes.crosshair = ui->crosshair;
        boxes.leadPip = ui->leadPip;
        boxes.lockMark = ui->lockMark;
    }
    return boxes;
}

void HudBoxes::AddLate(GameObject* hud) {
    auto rect = [hud](const char* name) {
        GameObject* o = hud->FindChild(name);
        return Ref<UiRect>(o ? o->GetComponent<UiRect>() : nullptr);
    };
    // The read-out moves aside (or down) past what it meets at the top; the messages up or down.
    AddRect("HudText", rect("HudText"), Kind::Fixed,
            {{Vec2(-1.0f, 0.0f), Vec2(1.0f, 0.0f), Vec2(0.0f, 1.0f)}, {}, false});
    // A message that finds no room (a crowded phone at the largest HUD scale) waits for it: the
    // weapon line says the same.
    AddRect("MessageText", rect("MessageText"), Kind::Fixed,
            {{Vec2(0.0f, -1.0f), Vec2(0.0f, 1.0f)}, {}, true});
}

}  // namespace qd
