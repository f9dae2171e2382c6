#include "ui/UserInterface.h"

#include <utility>

#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/replay/ReplayControl.h"
#include "ui/DamageCue.h"
#include "ui/EndAccount.h"
#include "ui/HealthGauge.h"
#include "ui/HitFeed.h"
#include "ui/HudBoxes.h"
#include "ui/PauseMenu.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

constexpr float kHudShowTime = 0.5f;  // the read-out outlives its last renewal by this long

void SetLabel(const Ref<UiLabel>& label, std::string text) {
    if (UiLabel* l = label.Get()) l->SetText(std::move(text));
}

void Show(const ObjectRef& object, bool shown) {
    if (GameObject* o = object.Get()) o->SetActive(shown);
}

/// Shows or hides a mark and moves it to a screen point; only a change of state touches the drawing
/// lists.
void PlaceMark(const ObjectRef& object, bool shown, Vec2 screenPoint) {
    GameObject* o = object.Get();
    if (!o) return;
    if (o->ActiveSelf() != shown) o->SetActive(shown);
    if (!shown) return;
    if (UiRect* r = o->GetComponent<UiRect>()) r->SetScreenPosition(screenPoint);
}

}  // namespace

UserInterface::UserInterface() = default;

// --- creation and per frame ----------------------------------------------------------------------

void UserInterface::Start() {
    Show(pauseMenu, false);
    Show(watchReplayButton, false);
}

void UserInterface::ArrangePanel(bool end) {
    // The end screen has one more button, "Watch replay", between the other two: the panel grows
    // downward by one row and its top half stays where it is (a replay being watched hides it).
    const bool watch = end && !ReplayControl::State().active;
    Show(watchReplayButton, watch);
    const float grow = watch ? 102.0f : 0.0f;
    if (UiRect* r = pausePanelRect.Get()) r->size.y = 470.0f + grow;
    if (UiRect* r = resumeButtonRect.Get()) r->offset.y = -70.0f + grow * 0.5f;
    if (UiRect* r = exitButtonRect.Get()) r->offset.y = -172.0f - grow * 0.5f;
    if (PauseMenu* p = Object().GetComponent<PauseMenu>()) p->Arrange(end);
}

void UserInterface::Update() {
    if (stopHudShow < World::Get().Time()) {
        if (UiLabel* l = hudText.Get(); l && !l->text.empty()) l->text.clear();
    }
}

// --- the match -----------------------------------------------------------------------------------

void UserInterface::UpdateScore(int inScore) {
    if (Match* m = match.Get()) m->UpdateScore(inScore);
}

void UserInterface::WinCheck() {
    if (Match* m = match.Get()) m->WinCheck();
}

void UserInterface::EndGame(bool playerWon) {
    if (Match* m = match.Get()) m->EndGame(playerWon);
}

void UserInterface::PauseButtonClick() {
    if (Match* m = match.Get()) m->PauseButtonClick();
}

void UserInterface::ResumeButtonClick() {
    if (Match* m = match.Get()) m->ResumeButtonClick();
}

void UserInterface::ExitButtonClick() {
    if (Match* m = match.Get()) m->ExitButtonClick();
}

// --- what the match shows ------------------------------------------------------------------------

void UserInterface::ShowScore(int32_t score, int record) {
    playerScore = score;
    std::string text = "Score: ";
    text += score != 0 ? std::to_string(score) + "\n" : "--\n";
    text += "High Score: ";
    text += record != 0 ? std::to_string(record) + "\n" : "--\n";
    SetLabel(scoreText, std::move(text));
}

void UserInterface::ShowPause(int32_t score, int record) {
    playerScore = score;
    std::string text =
        "High Score: " + std::to_string(record) + "\n" + "Score: " + std::to_string(score) + "\n";
    if (score == record) text += kNewHighScore;
    SetLabel(pauseSubText, std::move(text));
    if (EndAccount* account = Object().GetComponent<EndAccount>()) account->Hide();
    userPause = true;
    ArrangePanel(false);
    Show(pauseMenu, true);
}

void UserInterface::ShowEnd(bool playerWon, int32_t score, int record) {
    playerScore = score;
    SetLabel(pauseTitleText, playerWon ? "Victory!" : "Game Over!");
    SetLabel(resumeButtonText, "New Game");
    std::string text =
        "High Score: " + std::to_string(record) + "\n" + "Your Score: " + std::to_string(score) + "\n";
    if (score >= record) text += kNewHighScore;
    SetLabel(pauseSubText, std::move(text));
    // The match's account and the stored record's line, each beside the end text.
    if (EndAccount* account = Object().GetComponent<EndAccount>()) account->ShowEnd(record);
    userPause = false;
    ArrangePanel(true);
    Show(pauseMenu, true);
}

void UserInterface::HidePause() {
    Show(pauseMenu, false);
    if (EndAccount* account = Object().GetComponent<EndAccount>()) account->Hide();
    userPause = false;
}

// --- drawing -------------------------------------------------------------------------------------

void UserInterface::ShipHit(Vec3 from, float share) {
    if (DamageCue* cue = Object().GetComponent<DamageCue>()) cue->Hit(from, share);
}

void UserInterface::UpdateHealth(float newHealth) {
    if (UiRect* r = healthBar.Get()) r->scale.x = newHealth;
    if (HealthGauge* gauge = Object().GetComponent<HealthGauge>()) gauge->Show(newHealth);
}

void UserInterface::SetMessage(std::string message, float time) {
    SetLabel(messageText, std::move(message));
    World& world = World::Get();
    messageDue_ = world.TimeExact() + (time > 0.0f ? time : 0.0f);
    world.Invoke(this, &UserInterface::ClearMessage, time);
}

void UserInterface::ClearMessage() {
    // Every message keeps its full time: a clearing that comes due while a later message is still
    // meant to be up leaves that message alone, and the later message's own clearing blanks it.
    if (World::Get().TimeExact() + 1e-6 < messageDue_) return;
    SetLabel(messageText, "");
}

void UserInterface::SetHudText(std::string_view inText) {
    // Renewed every frame while the aiming ray rests on something: the label is rewritten only when
    // the text changes, so a steady read-out allocates nothing.
    if (UiLabel* l = hudText.Get(); l && l->Text() != inText) l->SetText(std::string(inText));
    stopHudShow = World::Get().Time() + kHudShowTime;
}

void UserInterface::ClearHudText() {
    SetLabel(hudText, "");
}

void UserInterface::SetWeaponText(std::string inText) {
    SetLabel(weaponText, std::move(inText));
}

// --- aim marks -----------------------------------------------------------------------------------

void UserInterface::PlaceCrosshair(Vec2 screenPoint) {
    if (UiRect* r = crosshair.Get()) r->SetScreenPosition(screenPoint);
}

bool UserInterface::UnderAPanel() const {
    const HudBoxes* boxes = Object().GetComponent<HudBoxes>();
    return boxes && boxes->CoverShown();
}

static bool OnTheScreen(Vec2 screenPoint) {
    return screenPoint.x >= 0.0f && screenPoint.y >= 0.0f &&
           screenPoint.x <= static_cast<float>(Screen::Width()) &&
           screenPoint.y <= static_cast<float>(Screen::Height());
}

bool UserInterface::OnCrosshair(const ObjectRef& mark, Vec2 screenPoint) const {
    // The mark's box, were it placed at the point, against the crosshair's drawn parts.
    const UiRect* cross = crosshair.Get();
    const GameObject* m = mark.Get();
    const UiRect* r = m ? m->GetComponent<UiRect>() : nullptr;
    if (!cross || !r) return false;
    const Vec2 half = r->size * (Screen::UiScale() * 0.5f);
    const Vec2 at(screenPoint.x, static_cast<float>(Screen::Height()) - screenPoint.y);
    return HudBoxes::OverParts(cross->Object(), HudBoxes::Box{at - half, at + half});
}

void UserInterface::ShowLeadPip(bool shown, Vec2 screenPoint) {
    // On the crosshair the pip gives way: the shots are on their way to the target; and so round it
    // while the hit marker shows there.
    bool onMarker = false;
    if (const HitFeed* feed = Object().GetComponent<HitFeed>(); shown && feed && feed->Marker() != 0) {
        if (const UiRect* cross = crosshair.Get()) {
            const UiRect::Box c = cross->ScreenBox();
            const Vec2 d = screenPoint - Vec2(c.x + c.width * 0.5f, c.y + c.height * 0.5f);
            const float reach = HitFeed::Reach() + 8.5f * Screen::UiScale();  // and the pip's half
            onMarker = std::abs(d.x) < reach && std::abs(d.y) < reach;
        }
    }
    PlaceMark(leadPip,
              shown && OnTheScreen(screenPoint) && !onMarker && !OnCrosshair(leadPip, screenPoint) &&
                  !UnderAPanel(),
              screenPoint);
}

void UserInterface::ShowLock(bool guided, bool locked, std::string_view target, bool framed,
                             Vec2 screenPoint) {
    PlaceMark(
        lockMark,
        guided && framed && OnTheScreen(screenPoint) && !OnCrosshair(lockMark, screenPoint) && !UnderAPanel(),
        screenPoint);
    UiLabel* l = lockText.Get();
    if (!l) return;
    if (!guided) {
        if (!l->text.empty()) l->text.clear();
        return;
    }
    lockLine_.assign(locked ? kLocked : kNoLock);
    if (locked && !target.empty()) {
        lockLine_ += ": ";
        lockLine_ += target;
    }
    // Copied only on a change, into the label's own storage.
    if (l->text != lockLine_) l->text = lockLine_;
}

}  // namespace qd
