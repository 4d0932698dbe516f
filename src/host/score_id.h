#pragma once
// The game's three hidden scores, by the index that every table of ours keeps them under.

enum ScoreId : int {
    score_jason = 0,        // Jason's criminal profile
    score_lucia = 1,        // Lucia's criminal profile
    score_relationship = 2, // the relationship between them
};
constexpr int score_count = 3;
