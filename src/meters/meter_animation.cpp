#include "meters/meter_animation.h"

#include "host/log.h"

void update_meters(const ScoreReading& reading) {
    if (!same_reading(reading, story.current))
        log_message("Jason %.1f, warning %d   Lucia %.1f, warning %d   relationship %.0f%s",
                    reading.score[score_jason], reading.warnings[0], reading.score[score_lucia],
                    reading.warnings[1], reading.score[score_relationship],
                    reading.story_locked ? ", locked" : "");
    story.current = reading;
}

void reset_meter_animation() {
    // The meters hold no animation yet; nothing to forget.
}
