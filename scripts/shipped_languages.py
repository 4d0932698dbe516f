#!/usr/bin/env python3
"""Writes the shipped translations' source for the build, src/text/shipped_languages.cpp.in filled
in: of each src/text/languages/CODE.txt only its texts, in the order of the list of texts
(src/text/texts.inc), each ended by a zero byte, so that neither the keys nor the comments are
compiled in; the keys as read here go in only for the compiler to hold them against the list. A
file that does not give every key of the list once, each with a text, stops the build with its
name, line and key; what the plug-in's reader checks besides (placeholders, room, long lines)
LanguageFile.EveryShippedLanguageIsWhole checks on the file itself.

usage: shipped_languages.py TEMPLATE TEXTS_INC OUTPUT LANGUAGE_FILE..."""
import os
import re
import sys

from text_list import read_text_list


# As read_language_file (src/text/language_file.cpp) reads a line: a byte order mark at the
# start, CR LF, LF or CR line ends, spaces and tabs trimmed, ";" starting a comment.
def file_texts(path, keys):
    name = "src/text/languages/" + os.path.basename(path)
    data = open(path, "rb").read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    texts = {}
    for number, line in enumerate(re.split(rb"\r\n|\r|\n", data), 1):
        def refuse(what):
            sys.exit("%s line %d: %s" % (name, number, what))

        content = line.strip(b" \t")
        if not content or content.startswith(b";"):
            continue
        try:
            content.decode("utf-8")
        except UnicodeDecodeError:
            refuse("the line is not UTF-8")
        if b"=" not in content:
            refuse('the line has no "="')
        key, text = (part.strip(b" \t") for part in content.split(b"=", 1))
        key = key.decode("utf-8")
        if key not in keys:
            refuse("there is no text " + key)
        if key in texts:
            refuse("the text of %s is given twice" % key)
        if not text:
            refuse("the text of %s is empty" % key)
        texts[key] = text
    for key in keys:
        if key not in texts:
            sys.exit("%s lacks the text of %s" % (name, key))
    return texts


# The bytes as a C++ string literal that ends in a zero byte: UTF-8 as it is, and what a literal
# cannot hold as it is in three-digit octal, which no character after it can lengthen.
def literal(text):
    source = bytearray()
    for byte in text:
        if byte in b'"\\' or byte < 0x20 or byte == 0x7F:
            source += b"\\%03o" % byte
        else:
            source.append(byte)
    return '"' + source.decode("utf-8") + '\\0"'


def main():
    template, texts_inc, output, *paths = sys.argv[1:]
    keys = [text.key for text in read_text_list(texts_inc)]
    codes = sorted(os.path.splitext(os.path.basename(path))[0] for path in paths)
    by_code = {os.path.splitext(os.path.basename(path))[0]: path for path in paths}
    files = line_checks = in_table_order = ""
    for n, code in enumerate(codes):
        texts = file_texts(by_code[code], keys)
        files += '    {"%s",\n' % code
        files += "".join("     %s // %s\n" % (literal(texts[key]), key) for key in keys)
        files += "    },\n"
        line_checks += ('static_assert(has_its_line("%s"),\n              "src/text/'
                        'languages/%s.txt has no line in text/language_table.h");\n' % (code, code))
        in_table_order += "in_table_order(%d), " % n
    if not codes:
        files = '    {"", ""},\n'
        in_table_order = '{"", ""}'
    source = open(template, encoding="utf-8").read()
    keys_read = "".join('    "%s",\n' % key for key in keys)
    for name, value in (("language_files", files), ("language_file_count", str(len(codes))),
                        ("keys_read", keys_read), ("line_checks", line_checks),
                        ("in_table_order", in_table_order)):
        source = source.replace("@%s@" % name, value)
    with open(output, "w", encoding="utf-8", newline="\n") as out:
        out.write(source)


main()
