/*
 * Writes the match's figures and the stored record into labels when a match ends. Build makes the
 * labels in two places, a block under the hud and a record line inside the end panel, and ties
 * both to one component. ShowEnd takes the current summary, formats it through the static text
 * functions and turns the block on; Hide undoes both parts. The text functions touch no labels, so
 * they can be called without a component.
 */
#include "ui/EndAccount.h"

#include <algorithm>
#include <cstdio>

#include "world/Vocabulary.h"

namespace qd {
namespace {

constexpr Vec4 kHeading{0.55f, 0.85f, 1.0f, 1.0f};
constexpr Vec4 kCause{1.0f, 0.45f, 0.35f, 1.0f};
constexpr Vec4 kLines{0.92f, 0.96f, 1.0f, 1.0f};
constexpr Vec4 kRecord{0.72f, 0.78f, 0.86f, 1.0f};
constexpr float kHeight = 400.0f;

void SetLabel(const Ref<UiLabel>& label, std::string text) {
    if (UiLabel* l = label.Get()) l->SetText(std::move(text));
}

}  // namespace

// The block's left edge is measured from the screen's centre: a panel 600 wide puts it at 310, ten
// past the panel's edge, and the block ends at 630.
EndAccount& EndAccount::Build(GameObject* hud, GameObject* panel, float panelWidth) {
    constexpr float kGap = 10.0f;
    GameObject* block = UiNode("MatchAccount", hud, {0.5f, 0.5f}, {0, 0.5f}, {panelWidth * 0.5f + kGap, 0},
                               {kWidth, kHeight});
    auto& back = block->AddComponent<UiPanel>();
    back.color.a = 0.96f;  // as the end panel: the battle's labels must not show through
    auto& heading = UiNode("AccountHeading", block, {0.5f, 1}, {0.5f, 1}, {0, -14}, {kWidth - 28, 34})
                        ->AddComponent<UiLabel>();
    heading.text = "This match";
    heading.fontSize = 28.0f;
    heading.align = UiLabel::Align::Center;
    heading.color = kHeading;
    auto& cause = UiNode("AccountCause", block, {0.5f, 1}, {0.5f, 1}, {0, -52}, {kWidth - 28, 56})
                      ->AddComponent<UiLabel>();
    cause.fontSize = 21.0f;
    cause.align = UiLabel::Align::Center;
    cause.color = kCause;
    // Starts 114 below the top and is 272 high, so it ends at 386 and leaves the same 14 at the
    // bottom as above the heading.
    auto& lines = UiNode("AccountLines", block, {0.5f, 1}, {0.5f, 1}, {0, -114}, {kWidth - 28, kHeight - 128})
                      ->AddComponent<UiLabel>();
    lines.fontSize = 20.0f;
    lines.align = UiLabel::Align::Left;
    lines.valign = UiLabel::VAlign::Top;
    lines.color = kLines;
    block->SetActive(false);

    auto& record =
        UiNode("RecordLine", panel, {0.5f, 1}, {0.5f, 1}, {0, -222}, {520, 30})->AddComponent<UiLabel>();
    record.fontSize = 20.0f;
    record.align = UiLabel::Align::Center;
    record.color = kRecord;

    auto& account = hud->AddComponent<EndAccount>();
    account.block = block;
    account.causeText = &cause;
    account.accountText = &lines;
    account.recordText = &record;
    return account;
}

void EndAccount::Start() {
    Hide();
}

void EndAccount::ShowEnd(int record) {
    const Account::Summary account = Account::Current();
    // An empty string is written when the ship survived, so that a cause shown earlier does not
    // remain.
    SetLabel(causeText, account.destroyed ? account.cause : std::string());
    SetLabel(accountText, AccountLines(account));
    SetLabel(recordText, RecordLine(record));
    if (GameObject* b = block.Get()) b->SetActive(true);
}

void EndAccount::Hide() {
    if (GameObject* b = block.Get()) b->SetActive(false);
    // The record line belongs to the panel, not the block, so switching the block off would leave
    // it visible. Its text is emptied instead.
    if (UiLabel* l = recordText.Get(); l && !l->text.empty()) l->text.clear();
}

std::string EndAccount::Clock(double seconds) {
    // Drops the fraction and treats negative time as zero. 185.9 gives "3:05"; minutes are not
    // carried into hours, so 3725 gives "62:05".
    const int whole = std::max(0, static_cast<int>(seconds));
    char text[24];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

std::string EndAccount::AccountLines(const Account::Summary& a) {
    std::string text = "Time " + Clock(a.seconds) + "\n";
    text += "Kills " + std::to_string(a.TotalKills()) + "\n";
    // One indented line for each entry, in the summary's order. With no entries just the total
    // above remains.
    for (const Account::KillCount& k : a.kills)
        text += "   " + k.kind + ": " + std::to_string(k.count) + "\n";
    text += "Shots " + std::to_string(a.shots) + ", hits " + std::to_string(a.hits) + " (" +
            std::to_string(a.Accuracy()) + "%)\n";
    text += "Captures " + std::to_string(a.captures) + "\n";
    text += "Damage dealt " + std::to_string(a.damageDealt) + "\n";
    text += "Damage taken " + std::to_string(a.damageTaken);
    return text;
}

std::string EndAccount::RecordLine(int record) {
    // Zero or less counts as no record, and the label is left blank.
    if (record < 1) return "";
    std::string line = "Best " + std::to_string(record);
    if (const std::string details = RecordDetailsText(); !details.empty()) line += ", " + details;
    return line;
}

bool EndAccount::Showing() const {
    const GameObject* b = block.Get();
    return b && b->ActiveSelf();
}

// Covers the block only; the record line lies within the panel's own area and is not included.
UiRect::Box EndAccount::Bounds() const {
    const GameObject* b = block.Get();
    const UiRect* rect = b && b->ActiveSelf() ? b->GetComponent<UiRect>() : nullptr;
    return rect ? rect->ScreenBox() : UiRect::Box{};
}

}  // namespace qd
