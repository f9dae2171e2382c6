#include "ui/HudArrange.h"

#include <string_view>

#include "controls/TouchLayout.h"
#include "platform/core/Screen.h"
#include "ui/Briefing.h"
#include "ui/EndAccount.h"
#include "ui/HitFeed.h"
#include "ui/HudBoxes.h"
#include "ui/Radar.h"
#include "ui/TargetPanel.h"

namespace qd {
namespace {

// A control's box on screen (bottom-left origin) as the layout's (y down); false while it is not shown.
bool AsLayoutBox(const UiRect::Box& b, HudBoxes::Box* box) {
    if (b.width <= 0.0f || b.height <= 0.0f) return false;
    const float h = static_cast<float>(Screen::Height());
    *box = HudBoxes::Box{Vec2(b.x, h - b.y - b.height), Vec2(b.x + b.width, h - b.y)};
    return true;
}

// The layout's entry of a HUD component that knows its own bounds (empty while hidden).
template <typename T>
void AddBounds(HudBoxes& boxes, GameObject* hud, const char* name, HudBoxes::Kind kind) {
    T* part = hud->GetComponent<T>();
    if (!part) return;
    boxes.Add(
        name,
        [ref = Ref<T>(part)](HudBoxes::Box* box) {
            const T* p = ref.Get();
            return p && AsLayoutBox(p->Bounds(), box);
        },
        kind);
}

}  // namespace

void ArrangeHud(GameObject* hud, Radar& radar, HitFeed& feed, TargetPanel& panel, GameObject* touchRoot) {
    HudBoxes* boxes = hud ? hud->GetComponent<HudBoxes>() : nullptr;
    if (!boxes) return;
    boxes->Add("Scanner", [radarRef = Ref<Radar>(&radar)](HudBoxes::Box* box) {
        const Radar* r = radarRef.Get();
        if (!r || !r->Shown()) return false;
        const Vec2 c = r->Centre();
        const float radius = r->Radius();
        *box = HudBoxes::Box{c - Vec2(radius), c + Vec2(radius)};
        return true;
    });
    // The end screen's account, which nothing is drawn over while it shows.
    AddBounds<EndAccount>(*boxes, hud, "EndAccount", HudBoxes::Kind::Cover);
    if (touchRoot) {
        if (const TouchControls* touch = touchRoot->GetComponent<TouchControls>()) {
            for (const ObjectRef& c : touch->controls) {
                if (GameObject* o = c.Get(); o && std::string_view(o->Name()) != "PauseButton")
                    boxes->AddRect("TouchControl", o->GetComponent<UiRect>());
            }
        }
    }
    // The feed's lines and the target panel are made at their components' creation steps.
    for (size_t i = 0; i < Feed::kLines; ++i) {
        boxes->AddRect("FeedLine",
                       [feedRef = Ref<HitFeed>(&feed), i]() -> UiRect* {
                           const HitFeed* f = feedRef.Get();
                           const UiLabel* l = f ? f->LineLabel(i) : nullptr;
                           return l ? l->Object().GetComponent<UiRect>() : nullptr;
                       },
                       HudBoxes::Kind::Fixed, {{Vec2(-1.0f, 0.0f)}, {}, true});
    }
    // Under the scanner; else under the feed on the right; else low on the left.
    boxes->AddRect("TargetPanel",
                   [panelRef = Ref<TargetPanel>(&panel)]() -> UiRect* {
                       const TargetPanel* p = panelRef.Get();
                       return p ? p->Rect().Get() : nullptr;
                   },
                   HudBoxes::Kind::Fixed,
                   {{Vec2(0.0f, 1.0f)},
                    {HudBoxes::Spot{{1, 1}, {1, 1}, {-24, -250}}, HudBoxes::Spot{{0, 0}, {0, 0}, {24, 110}}},
                    false});
    boxes->AddLate(hud);
    // The factories held, under the score: where the read-out needs its room (the largest HUD scale on a
    // small screen) the strip waits, hidden, until the read-out goes.
    if (GameObject* strip = hud->FindChild("ObjectiveStrip"))
        boxes->AddRect("ObjectiveStrip", strip->GetComponent<UiRect>(), HudBoxes::Kind::Fixed,
                       {{}, {}, true});
    // The speed and boost beside the health bar give way to the target panel low on the left (a phone
    // at the largest HUD scale): moved left, else hidden while it shows.
    if (GameObject* flight = hud->FindChild("FlightReadout"))
        boxes->AddRect("FlightReadout", flight->GetComponent<UiRect>(), HudBoxes::Kind::Fixed,
                       {{Vec2(-1.0f, 0.0f)}, {}, true});
    // The briefing, after the read-out and the messages, moves down (or up) out of their way; where it finds
    // no room at all (the largest HUD scale on a phone) it waits, hidden, as a feed line does.
    if (const Briefing* briefing = hud->GetComponent<Briefing>(); briefing && briefing->card.Get())
        boxes->AddRect("Briefing", briefing->card.Get()->GetComponent<UiRect>(), HudBoxes::Kind::Fixed,
                       {{Vec2(0.0f, 1.0f), Vec2(0.0f, -1.0f)}, {}, true});
}

}  // namespace qd
