// The replay of the day's best: "daily-best.qdr" in the data folder, beside the last ten battles'
// folder rather than in it, so that newer battles never push it out. Every write of a day's battle's
// replay is offered to it; it keeps the battle that holds the day's record.
#pragma once

#include <string>
#include <string_view>

#include "platform/replay/ReplayFile.h"

namespace qd {

/// The file's path in the data folder.
std::string DailyBestReplayPath();
/// Keeps `file` (a day's battle's replay, `header` its header) as the day's best when its score is
/// that date's record (at least 1) and beats the kept one's, or is a later write of the kept
/// battle, or the kept one is of another date. Written atomically; a failure is warned about.
void OfferDailyReplay(const Replay::Header& header, std::string_view file);
/// Whether the kept replay is of the battle of `date` (YYYYMMDD).
bool DailyBestReplayFor(int date);

}  // namespace qd
