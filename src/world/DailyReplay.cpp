/*
 * Keeps one replay file for the day's record, deciding from the headers alone whether an offered
 * replay replaces the one on disk.
 */
#include "world/DailyReplay.h"

#include "platform/core/Log.h"
#include "platform/storage/Storage.h"
#include "world/Skirmish.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

// The date a day's battle's replay was made for, or 0.
int DateOf(const Replay::Header& h) {
    if (h.scene != Scenes::Daily) return 0;
    for (const Replay::Setting& s : h.settings) {
        if (s.key == Keys::DailyBattleDate && !s.isFloat) return s.intValue;
    }
    return 0;
}

bool ReadKept(Replay::Header* kept) {
    std::string bytes, error;
    if (!DataFolder::ReadBytes(DailyBestReplayPath(), Replay::kMaxFileBytes, &bytes)) return false;
    return Replay::Reader::ReadHeader(bytes, kept, &error);
}

}  // namespace

std::string DailyBestReplayPath() {
    return DataFolder::Path() + "/daily-best.qdr";
}

void OfferDailyReplay(const Replay::Header& h, std::string_view file) {
    const int date = DateOf(h);
    // A zero date means the header is not a dated daily battle. The score must equal the stored
    // record, so that record has to be updated before the offer.
    if (date == 0 || h.score < 1 || h.score != DailyBestOn(date)) return;
    Replay::Header kept;
    if (ReadKept(&kept) && DateOf(kept) == date) {
        // Start date and random state together identify a battle. Its own later write may replace
        // it at an equal score; a different battle that only ties does not.
        const bool sameBattle = kept.date == h.date && kept.randomState == h.randomState;
        if (!sameBattle && kept.score >= h.score) return;
    }
    std::string error;
    if (!DataFolder::WriteAllText(DailyBestReplayPath(), file, &error))
        Log::Warning("could not keep the daily battle's best replay: " + error);
}

bool DailyBestReplayFor(int date) {
    Replay::Header kept;
    return ReadKept(&kept) && DateOf(kept) == date;
}

}  // namespace qd
