"""The rows of src/text/texts.inc, the list of every text a player reads, as the compiler reads
them: TEXT_ROW(id, key, English, where, room[, bytes]), in the list's order, each string a C++
literal or several side by side, which join into one. The build checks that the keys read here
are the compiler's (src/text/shipped_languages.cpp.in)."""
import ast
import collections
import re

Text = collections.namedtuple("Text", "id key english where room bytes")

_STRINGS = r'((?:"(?:[^"\\\n]|\\.)*"\s*)+)'
_ROW = re.compile(r"^TEXT_ROW\(\s*(\w+),\s*%s,\s*%s,\s*%s,\s*(\d+)(?:,\s*(\d+))?\s*\)"
                  % (_STRINGS, _STRINGS, _STRINGS), re.M)


# The list's escapes (\" and \\) mean in Python what they mean in C++; the parentheses let
# literals on two lines join.
def _string(literals):
    return ast.literal_eval("(" + literals + ")")


def read_text_list(path):
    source = open(path, encoding="utf-8").read()
    return [Text(id, _string(key), _string(english), _string(where), int(room), int(bytes or 0))
            for id, key, english, where, room, bytes in _ROW.findall(source)]
