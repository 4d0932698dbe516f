#pragma once
// A local time as Varleck writes it: in the log and the backup's record, and as a backup's
// folder name. One formatter for all three; nothing allocated, so that a frame may log.

#include "platform/platform.h"

#include <cstdio>

struct TimeText {
    char text[24];
};
enum class TimeForm {
    readable, // "2025-03-07 21:45:12": the log's lines, the record's made:
    name,     // "2025-03-07_214512": a backup's folder name
};
inline TimeText time_text(const LocalTime& t, TimeForm form) {
    TimeText out{};
    std::snprintf(out.text, sizeof out.text,
                  form == TimeForm::readable ? "%04d-%02d-%02d %02d:%02d:%02d"
                                             : "%04d-%02d-%02d_%02d%02d%02d",
                  t.year, t.month, t.day, t.hour, t.minute, t.second);
    return out;
}
