/*
 * Keeps one unfinished match in a single file at a fixed path and decides whether it can be
 * offered for playing on. Loading checks the bytes first and then the header's state. The start-up
 * check either publishes an offer built from that header or hands the file to the kept replays.
 * The offer lives in ReplayControl, so the code that drops the file also clears the offer.
 */
#include "app/Resume.h"

#include <chrono>

#include "platform/core/Log.h"
#include "platform/replay/ReplayControl.h"
#include "platform/replay/ReplayFile.h"
#include "platform/replay/ReplayLibrary.h"
#include "platform/storage/Storage.h"

namespace qd::Resume {
namespace {

// Why a match read from the file cannot be played on ("" when it can).
std::string Unplayable(const Replay::Header& h) {
    // The first reason that applies wins, so a decided match that was also left reports "its match
    // is over".
    if (h.outcome != Replay::Outcome::None) return "its match is over";
    if (h.endsLeaving) return "its match was left";
    if (h.frames == 0) return "it holds no frame";
    return {};
}

}  // namespace

std::string Path() {
    return DataFolder::Path() + "/resume.qdr";
}

bool Load(std::string* bytes, std::string* error) {
    bytes->clear();
    if (!DataFolder::ReadBytes(Path(), Replay::kMaxFileBytes, bytes)) {
        *error = "no match to resume";
        return false;
    }
    Replay::Reader reader;
    if (!reader.Open(*bytes, error)) return false;
    if (std::string why = Unplayable(reader.GetHeader()); !why.empty()) {
        *error = std::move(why);
        return false;
    }
    return true;
}

std::string CheckAtStart() {
    // Cleared first, so that each early return below leaves no offer standing.
    ReplayControl::SetResumeOffer({});
    if (!DataFolder::Exists(Path())) return {};
    std::string bytes, error;
    if (!Load(&bytes, &error)) {
        Log::Warning("the match in " + Log::Escaped(Path()) + " cannot be resumed (" + error +
                     "); it is kept as a replay");
        KeepAsReplay();
        return error;
    }
    Replay::Header h;
    // Load keeps its reader to itself, so the header is read again from the bytes it accepted.
    Replay::Reader::ReadHeader(bytes, &h, &error);
    ReplayControl::SetResumeOffer({true, h.scene, h.duration, h.score});
    return {};
}

bool Save(std::string_view bytes, std::string* error) {
    return DataFolder::WriteAllText(Path(), bytes, error);
}

void Remove() {
    ReplayControl::SetResumeOffer({});
    DataFolder::RemoveFile(Path());
}

void KeepAsReplay() {
    std::string bytes;
    if (DataFolder::ReadBytes(Path(), Replay::kMaxFileBytes, &bytes)) {
        Replay::Header h;
        std::string error;
        std::string path;
        if (Replay::Reader::ReadHeader(bytes, &h, &error)) {
            // The same battle may already be kept (written when the app lost focus): replace it.
            for (const ReplayLibrary::Entry& e : ReplayLibrary::List()) {
                // Date, scene and generator state must all agree; with no match, `path` stays
                // empty.
                if (e.problem.empty() && e.header.date == h.date && e.header.scene == h.scene &&
                    e.header.randomState == h.randomState) {
                    path = e.path;
                    break;
                }
            }
        } else {
            // An unreadable header gives no date, so the current time in seconds since the epoch
            // stands in.
            h.date = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
        }
        if (!ReplayLibrary::Save(&path, h.date, bytes, &error)) {
            // Left where it is rather than lost: the next start tries again.
            Log::Warning("could not keep the unfinished match as a replay: " + error);
            // Returning here skips Remove, so the offer has to be withdrawn separately while the
            // file stays.
            ReplayControl::SetResumeOffer({});
            return;
        }
    }
    Remove();
}

}  // namespace qd::Resume
