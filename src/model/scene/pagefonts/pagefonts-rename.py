#!/usr/bin/env python3
"""Copies a TrueType font under another family and style name.

usage: pagefonts-rename.py SOURCE DESTINATION FAMILY STYLE

Every naming record of the family, the style, the full name, the unique name and the
PostScript name is replaced on every platform, and the typographic family and style records
are dropped, so that font databases see exactly one family whichever records they read. The
weight and slant stay those of the OS/2 and head tables. Timestamps are kept, so the same
input always gives the same bytes.
"""

import sys

from fontTools.ttLib import TTFont

REPLACED = {1, 2, 3, 4, 6, 16, 17, 18, 21, 22}


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    source, destination, family, style = argv[1:]
    full = family if style == "Regular" else f"{family} {style}"
    postscript = family.replace(" ", "") + "-" + style.replace(" ", "")
    names = {1: family, 2: style, 3: postscript, 4: full, 6: postscript}

    font = TTFont(source, recalcTimestamp=False)
    table = font["name"]
    platforms = {(r.platformID, r.platEncID, r.langID) for r in table.names if r.nameID in names}
    table.names = [r for r in table.names if r.nameID not in REPLACED]
    for platform, encoding, language in sorted(platforms):
        for name_id, text in names.items():
            table.setName(text, name_id, platform, encoding, language)
    font.save(destination)


if __name__ == "__main__":
    main(sys.argv)
