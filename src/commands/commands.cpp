#include "commands/commands.h"

#include "changes/score_changes.h"
#include "story/score_model.h"

#include <algorithm>
#include <string>

namespace {
MessageLine s_message_line;
} // namespace
const MessageLine& message_line = s_message_line;

std::optional<TextId> score_refusal(int id) {
    if (!story.loaded) return TextId::message_load_first;
    if (change_state.writes_stopped) return TextId::message_change_not_kept;
    if (id < 0 || !score_is_frozen(story.current, id)) return std::nullopt;
    return id == score_relationship ? TextId::message_relationship_locked
                                    : TextId::message_profile_irredeemable;
}

bool run_score_command(const ScoreCommand& command, uint64_t now) {
    int id = command.id;
    if (std::optional<TextId> refusal = score_refusal(id)) {
        set_message_line(*refusal == TextId::message_change_not_kept ? writes_stopped_text().text
                                                                     : text(*refusal));
        return false;
    }
    switch (command.request) {
    case ScoreRequest::look:
        return false;
    case ScoreRequest::step:
        request_step(id, command.value, now);
        return false;
    case ScoreRequest::jump:
        request_jump(id, command.value, now);
        return false;
    case ScoreRequest::target:
        request_target(id, static_cast<float>(command.value), now);
        return false;
    case ScoreRequest::level:
        request_target(id, scale_of(id).level_target[std::clamp(command.value, 0, 3)], now);
        return false;
    case ScoreRequest::lock:
        set_lock(id, command.value != 0);
        return true;
    case ScoreRequest::undo:
        if (!request_undo(now)) set_message_line(text(TextId::message_nothing_to_undo));
        return false;
    }
    return false;
}

void back_up_on_demand() {
    std::string name;
    if (back_up_now(name))
        set_message_line(filled(TextId::message_backed_up, {"name", name.c_str()}).text);
    else
        set_message_line(failed_backup_text(TextId::message_backup_failed_now));
}

void set_message_line(const char* message) {
    copy_text(s_message_line.text, message);
    s_message_line.settings_not_written = false;
}

void say_settings_not_written() {
    set_message_line(text(TextId::message_settings_not_written));
    s_message_line.settings_not_written = true;
}

void reset_commands() {
    s_message_line = {};
}
