#include "menu/score_changes.h"

void enforce_locks(ScoreReading&) {
    // No score can be locked yet, so there is nothing to put back.
}
