#include "story/poll.h"

#include "host/log.h"
#include "host/natives.h"
#include "text/text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
StoryState s_story;
} // namespace
const StoryState& story = s_story;

namespace {

bool profile_is_valid(float profile, uint32_t character_id) {
    if (!std::isfinite(profile) || profile < -101.0f || profile > 101.0f) return false;
    // The game answers 0 for a profile it has not built yet; its status tells a real 0.
    if (profile == 0.0f)
        return result_int(call_native(native_profile_status, u32_argument(character_id))) ==
               profile_status_built;
    return true;
}

int32_t game_setting(uint32_t key) {
    return result_int(call_native(native_setting_get, u32_argument(key)));
}

// Takes the level starts that the game gives at a load, when they make sense.
void read_relationship_levels() {
    int32_t level_1 = game_setting(setting_relationship_level_1);
    int32_t level_2 = game_setting(setting_relationship_level_2);
    int32_t level_3 = game_setting(setting_relationship_level_3);
    bool valid = 0 < level_1 && level_1 < level_2 && level_2 < level_3 && level_3 < 100;
    log_message("relationship levels start at %d, %d, %d%s", level_1, level_2, level_3,
                valid ? "" : ": not used, the plugin takes 21, 61, 86");
    if (!valid) {
        set_relationship_levels(default_relationship_levels);
        return;
    }
    const float starts[4] = {0.0f, static_cast<float>(level_1), static_cast<float>(level_2),
                             static_cast<float>(level_3)};
    set_relationship_levels(starts);
}

// Every answer checked for its range; a faulted native answers 0, which only the caller can
// tell from a real 0.
bool read_scores_ignoring_faults(ScoreReading& reading) {
    if (result_yes(call_native(native_not_ready))) return false;
    if (call_native(native_story_present) == 0) return false;

    auto character = static_cast<uint32_t>(call_native(native_character_id));
    if (character != jason_id && character != lucia_id) return false;
    reading.character = character == lucia_id ? score_lucia : score_jason;

    const uint32_t ids[2] = {jason_id, lucia_id};
    for (int who = 0; who < 2; ++who) {
        float profile = result_float(call_native(native_profile_get, u32_argument(ids[who])));
        if (!profile_is_valid(profile, ids[who])) return false;
        reading.score[who] = profile;
        reading.warnings[who] =
            result_int(call_native(native_warnings_get, u32_argument(ids[who])));
    }

    float relationship = result_float(call_native(native_relationship_get));
    if (!std::isfinite(relationship) || relationship < 0.0f || relationship > 100.0f) return false;
    reading.score[score_relationship] = relationship;

    reading.story_locked = result_yes(call_native(native_relationship_story_lock)) ||
                           result_yes(call_native(native_relationship_story_lock_fallback));
    return true;
}

} // namespace

bool read_scores(ScoreReading& reading) {
    uint32_t faults = native_fault_count();
    // A faulted native answers 0, which is no score: the whole reading is then unreadable.
    bool read = read_scores_ignoring_faults(reading);
    return read && native_fault_count() == faults;
}

StoryPoll poll_story() {
    StoryPoll poll{};
    bool token_faulted = false;
    int32_t token = result_int(call_native(native_character_token, nullptr, 0, &token_faulted));
    // A token that could not be read says nothing about a switch: the story cannot be read now.
    if (token_faulted || token != s_story.character_token) {
        reset_story();
        poll.story_reset = true;
        if (!token_faulted) s_story.character_token = token;
    }

    if (token_faulted || !read_scores(poll.reading)) {
        if (s_story.loaded) log_message("no story loaded");
        reset_story();
        poll.story_reset = true;
        return poll;
    }

    if (s_story.loaded) {
        poll.has_reading = true;
        return poll;
    }

    if (s_story.candidate_valid && same_reading(s_story.candidate, poll.reading)) {
        s_story.at_load = poll.reading;
        s_story.loaded = true;
        // Each load's first reading is logged, whatever the one before it said.
        s_story.last_logged_reading[0] = '\0';
        log_message("story loaded");
        read_relationship_levels();
        poll.just_loaded = poll.has_reading = true;
        return poll;
    }

    s_story.candidate = poll.reading;
    s_story.candidate_valid = true;
    return poll;
}

void set_current_reading(const ScoreReading& reading) {
    if (!same_reading(reading, s_story.current)) {
        char line[sizeof s_story.last_logged_reading];
        std::snprintf(line, sizeof line,
                      "Jason %s, warning %d   Lucia %s, warning %d   relationship %s%s",
                      decimal_text(reading.score[score_jason], 1).text, reading.warnings[0],
                      decimal_text(reading.score[score_lucia], 1).text, reading.warnings[1],
                      decimal_text(reading.score[score_relationship], 0).text,
                      reading.story_locked ? ", locked" : "");
        // A score that creeps changes in every bit and in no printed digit: a line only when
        // the text changes.
        if (std::strcmp(line, s_story.last_logged_reading) != 0) {
            log_message("%s", line);
            std::memcpy(s_story.last_logged_reading, line, sizeof line);
        }
    }
    s_story.current = reading;
}

void reset_story() {
    // The last reading stays: the meters and menus keep showing it until the next one.
    s_story.loaded = false;
    s_story.candidate_valid = false;
}
