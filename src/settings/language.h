#pragma once
// The language of the texts on the screen: language= in Varleck.ini, the shipped translations
// and the player's own lang\<code>.txt in the data folder.

#include "platform/path.h"

#include <string>

// Puts the language of `value` in place: the shipped texts of its code, then the player's
// lang\<code>.txt in the data folder over them, then English for the rest. Logs a code that
// neither knows ("language xx is not known: English is used"), each bad line of the player's
// file, and a file that is left out (over 1 MB, UTF-16, binary or not readable). Script start.
void load_language(const std::string& value);

// The codes of the player's own lang\<code>.txt files that no shipped language has, as found
// by find_player_languages at start, in the order of their names.
struct PlayerLanguages {
    char codes[16][17];
    int count;
};
extern const PlayerLanguages& player_languages;
void find_player_languages();

// For tests.
// The language code that language= names, lowered and trimmed: "en" for English (also for an
// empty or missing value), "auto" turned into the Windows user interface's language when it is
// a shipped one (else "en"); for a display language installed as a language pack, which has no
// identifier of its own, the first of the preferred display languages that is one of the
// table's. Any other code is returned as it is, for its lang file to supply.
std::string chosen_language(const std::string& value);
