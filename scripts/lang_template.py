#!/usr/bin/env python3
"""Writes lang/template.txt for translators: every text of src/text/texts.inc with its English
and a comment of where it is shown and how much room it has (in characters, and in bytes where
the VISE page holds it so), in the language files' format.

usage: lang_template.py TEXTS_INC"""
import sys

from text_list import read_text_list

lines = [
    "; Varleck: every text a player reads, for a translation of your own.",
    "; Save a copy as lang\\CODE.txt (UTF-8), put language=CODE in Varleck.ini, and change",
    "; the texts after each \"=\". A line you delete keeps the shipped text, or English.",
    "; Keep the placeholders in braces, such as {name}, where the English has them.",
    "; A room counts each placeholder as its longest value: {name} in a status as the longer",
    "; of name.jason and name.lucia.",
    "",
]
for text in read_text_list(sys.argv[1]):
    bytes_said = " and %d bytes" % text.bytes if text.bytes else ""
    lines.append("; %s (at most %d characters%s)" % (text.where, text.room, bytes_said))
    lines.append("%s = %s" % (text.key, text.english))
sys.stdout.write("\r\n".join(lines) + "\r\n")
