#!/usr/bin/env python3
"""Writes lang/template.txt for translators: every text of src/text/texts.cpp with its English
and a comment of where it is shown and how much room it has (in characters, and in bytes where
the VISE page holds it so), in the language files' format."""
import ast
import re
import sys

source = open(sys.argv[1], encoding="utf-8").read()
table = source[source.index("text_table[text_count] = {"):]
rows = re.findall(
    r'\{("(?:[^"\\]|\\.)*"),\s*("(?:[^"\\]|\\.)*"),\s*("(?:[^"\\]|\\.)*"),\s*(\d+)(?:,\s*(\d+))?\}', table)
lines = [
    "; Varleck: every text a player reads, for a translation of your own.",
    "; Save a copy as lang\\CODE.txt (UTF-8), put language=CODE in Varleck.ini, and change",
    "; the texts after each \"=\". A line you delete keeps the shipped text, or English.",
    "; Keep the placeholders in braces, such as {name}, where the English has them.",
    "; A room counts each placeholder as its longest value: {name} in a status as the longer",
    "; of name.jason and name.lucia.",
    "",
]
for key, english, where, room, room_in_bytes in rows:
    bytes_said = " and %s bytes" % room_in_bytes if room_in_bytes else ""
    lines.append("; %s (at most %s characters%s)" % (ast.literal_eval(where), room, bytes_said))
    lines.append("%s = %s" % (ast.literal_eval(key), ast.literal_eval(english)))
sys.stdout.write("\r\n".join(lines) + "\r\n")
