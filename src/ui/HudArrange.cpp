#include "ui/HudArrange.h"

#include <string_view>

#include "controls/TouchLayout.h"
#include "ui/HitFeed.h"
#include "ui/HudBoxes.h"
#include "ui/Radar.h"
#include "ui/TargetPanel.h"

namespace qd {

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
}

}  // namespace qd
