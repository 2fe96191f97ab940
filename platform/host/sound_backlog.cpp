/*
 * Queues timed speaker changes and turns them into a playback list with offsets from its start.
 * tone() and beep() feed add(), which keeps the queue ordered and bounded; playback() reads it
 * without emptying it.
 */
#include "platform/host/sound_backlog.h"

#include <algorithm>

namespace plat {

void SoundBacklog::tone(Clock::time_point when, double frequencyHz) { add({when, Change::Kind::Tone, frequencyHz}); }

void SoundBacklog::beep(Clock::time_point when) { add({when, Change::Kind::Beep, 0}); }

void SoundBacklog::add(Timed change) {
    // A time earlier than the last one is raised to it, which playback() needs for its search.
    if (!changes_.empty()) change.when = std::max(change.when, changes_.back().when);
    if (changes_.size() == kMostChanges) {
        // A dropped beep is forgotten, but a dropped tone may still be sounding.
        if (changes_.front().kind == Change::Kind::Tone) dropped_ = changes_.front();
        changes_.pop_front();
    }
    changes_.push_back(change);
}

std::vector<SoundBacklog::Change> SoundBacklog::playback(Clock::time_point openedAt) const {
    std::vector<Timed> all;
    if (dropped_) all.push_back(*dropped_);
    all.insert(all.end(), changes_.begin(), changes_.end());
    if (all.empty()) return {};

    // Changes before `begin` are over; the tone the last of them set is the
    // one sounding at `begin`.
    auto begin = std::max(openedAt - kReplayed, all.front().when);
    auto first = std::find_if(all.begin(), all.end(), [&](const Timed& c) { return c.when >= begin; });
    double sounding = 0;
    for (auto it = all.begin(); it != first; ++it) {
        if (it->kind == Change::Kind::Tone) sounding = it->frequencyHz;
    }
    std::vector<Change> out;
    // Opened at 1000 ms, with 440 Hz set at 600 and silence at 800: begin is 750, so 440 Hz starts
    // at 0 and silence follows at 50 ms.
    if (sounding != 0) {
        out.push_back({Clock::duration::zero(), Change::Kind::Tone, sounding});
    } else {
        if (first == all.end()) return {};
        begin = first->when;
    }
    for (auto it = first; it != all.end(); ++it) out.push_back({it->when - begin, it->kind, it->frequencyHz});
    return out;
}

}  // namespace plat
