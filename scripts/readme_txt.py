#!/usr/bin/env python3
"""The player's part of README.md as plain text for Notepad: README.txt in the download.

Usage: readme_txt.py README.md VERSION [--changes CHANGES.md] [HEADER...] > README.txt

Headings become capitals underlined, paragraphs and list items are wrapped at 78 columns,
tables become aligned columns (a cell wraps within its column), pictures are left out, and
bold and links lose their marks. Lines end in CR LF.

A code span (a file, a key, a value, a log line) becomes text in double quotes, so that it
stands apart from the sentence around it; one that already stands between double quotes
only loses its backticks, and a table cell that is one code span and nothing else stays bare
(its column sets it apart). A code span of up to KEEP characters is never cut at a line end;
a longer one may be, at a single space, never inside a run of spaces.

With --changes, the newest part of CHANGES.md (its first "## " section) comes before the
licences, headed "What is new in VERSION".

A line "<!-- notice: NAME -->" becomes the copyright notice and licence of the HEADER of that
file name: the lines of its first comment, as they are. A notice without its header is an
error, so that no download goes without a licence it must carry.
"""

import re
import sys
import textwrap

WIDTH = 78
KEEP = 34
# Stands for a space that a line may not end at, until the text is wrapped.
HARD_SPACE = "\ue000"


def code(match):
    text = match.group(1)
    if len(text) <= KEEP:
        text = text.replace(" ", HARD_SPACE)
    else:
        text = re.sub(r"  +", lambda run: HARD_SPACE * len(run.group(0)), text)
    whole, start, end = match.string, match.start(), match.end()
    if whole[start - 1:start] == '"' and whole[end:end + 1] == '"':
        return text
    return f'"{text}"'


def plain(text, cell=False):
    """The text without Markdown marks; the spaces a line may not end at are HARD_SPACE."""
    text = re.sub(r"\*\*(.+?)\*\*", r"\1", text)
    if cell and re.fullmatch(r"`[^`]*`", text):
        text = text[1:-1]
    else:
        text = re.sub(r"`([^`]*)`", code, text)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    return text


def spaces(lines):
    return [line.replace(HARD_SPACE, " ") for line in lines]


def wrap(text, first="", rest=""):
    return spaces(textwrap.wrap(plain(text), WIDTH, initial_indent=first, subsequent_indent=rest,
                                break_long_words=False, break_on_hyphens=False)
                  or [first.rstrip()])


def table(rows):
    cells = [[plain(cell.strip(), cell=True) for cell in row.strip().strip("|").split("|")]
             for row in rows]
    header, body = cells[0], [row for row in cells[2:]]
    columns = len(header)
    natural = [max(len(row[i]) for row in [header] + body) for i in range(columns)]
    gap = 2
    widths = natural[:]
    available = WIDTH - gap * (columns - 1)
    if sum(widths) > available:
        # Narrow columns keep their width; the wide ones share the rest in proportion to what
        # they hold, and a cell then wraps within its column.
        narrow = [i for i in range(columns) if natural[i] <= available // columns]
        wide = [i for i in range(columns) if i not in narrow]
        rest = available - sum(natural[i] for i in narrow)
        total = sum(natural[i] ** 0.5 for i in wide)
        for i in wide:
            widths[i] = max(10, int(rest * natural[i] ** 0.5 / total))
        while sum(widths) > available:
            widths[widths.index(max(widths))] -= 1
    lines = []

    def fit(cell, width):
        # A code span wider than its column is cut at its spaces rather than inside a word.
        if any(len(word) > width for word in cell.split(" ")):
            cell = cell.replace(HARD_SPACE, " ")
        return textwrap.wrap(cell, width, break_long_words=True) or [""]

    def emit(row):
        wrapped = [fit(cell, widths[i]) for i, cell in enumerate(row)]
        for line in range(max(len(cell) for cell in wrapped)):
            parts = [(cell[line] if line < len(cell) else "").ljust(widths[i])
                     for i, cell in enumerate(wrapped)]
            lines.append((" " * gap).join(spaces(parts)).rstrip())

    emit(header)
    lines.append((" " * gap).join("-" * width for width in widths))
    for row in body:
        emit(row)
        if any(len(cell) > widths[i] for i, cell in enumerate(row)):
            lines.append("")
    while lines and not lines[-1]:
        lines.pop()
    return lines


def notice(header):
    """The first comment of a C header, without its comment marks."""
    text = open(header, encoding="utf-8").read()
    comment = text[text.index("/*") + 2:text.index("*/")]
    lines = [re.sub(r"^ ?\* ?", "", line).rstrip() for line in comment.split("\n")]
    while lines and not lines[0]:
        lines.pop(0)
    while lines and not lines[-1]:
        lines.pop()
    return lines


def newest_changes(changes, version):
    """The first "## " section of CHANGES.md as a section of the README, for this version."""
    sections = re.split(r"^## ", changes, flags=re.M)
    if len(sections) < 2:
        sys.exit("readme_txt.py: CHANGES.md has no section")
    heading, _, body = sections[1].partition("\n")
    if heading.strip() != version:
        sys.exit(f"readme_txt.py: the newest part of CHANGES.md is {heading.strip()}, not {version}")
    return f"## What is new in {version}\n\n{body.strip()}\n\n"


def convert(markdown, version, headers=(), changes=None):
    part = markdown.split("<!-- player -->\n", 1)[1].split("<!-- /player -->", 1)[0]
    if changes is not None:
        new = newest_changes(changes, version)
        at = part.find("\n## Licences")
        part = part + "\n" + new if at < 0 else part[:at + 1] + new + part[at + 1:]
    title = f"Varleck {version}"
    out = [title, "=" * len(title), ""]
    notices = {header.replace("\\", "/").rsplit("/", 1)[-1]: header for header in headers}
    blocks = re.split(r"\n\s*\n", part.strip("\n"))
    for block in blocks:
        lines = block.split("\n")
        named = re.fullmatch(r"<!-- notice: (\S+) -->", lines[0])
        if named:
            if named.group(1) not in notices:
                sys.exit(f"readme_txt.py: no header {named.group(1)} for its notice")
            out += notice(notices[named.group(1)]) + [""]
            lines = lines[1:]
            if not lines:
                continue
        if all(line.startswith("![") for line in lines):
            continue
        if lines[0].startswith("#"):
            heading = spaces([plain(lines[0].lstrip("#").strip())])[0].upper()
            out += [heading, "-" * len(heading), ""]
            continue
        if lines[0].startswith("|"):
            out += table(lines) + [""]
            continue
        if lines[0].startswith("    "):  # a preformatted block stays as it is
            out += [line[4:] for line in lines] + [""]
            continue
        item, items = [], []
        for line in lines:
            if re.match(r"^(- |\d+\. )", line):
                if item:
                    items.append(item)
                item = [line]
            elif item:
                item.append(line.strip())
            else:
                items.append([line])
        if item:
            items.append(item)
        if re.match(r"^(- |\d+\. )", lines[0]):
            for entry in items:
                marker = re.match(r"^(- |\d+\. )", entry[0]).group(1)
                text = " ".join([entry[0][len(marker):]] + entry[1:])
                bullet = "* " if marker == "- " else marker
                out += wrap(text, bullet, " " * len(bullet))
        else:
            out += wrap(" ".join(line.strip() for line in lines))
        out.append("")
    while out and not out[-1]:
        out.pop()
    return "\r\n".join(out) + "\r\n"


def main():
    markdown = open(sys.argv[1], encoding="utf-8").read()
    rest, changes = sys.argv[3:], None
    if rest[:1] == ["--changes"]:
        changes = open(rest[1], encoding="utf-8").read()
        rest = rest[2:]
    sys.stdout.buffer.write(convert(markdown, sys.argv[2], rest, changes).encode("utf-8"))


if __name__ == "__main__":
    main()
