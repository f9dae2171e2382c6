#!/usr/bin/python3
# The page's font: DejaVu Sans cut to the characters the game draws, so that the first visit does not
# download the whole face (0.76 MB of it, where the cut is a few tens of KB). The cut keeps Latin-1
# (U+0020-U+00FF, the desktop atlas's default range), General Punctuation (U+2000-U+206F) and the few
# symbols listed in web/font-glyphs.txt, and every range of the desktop atlas
# (src/platform/gui/GlyphRanges.inc). Before cutting, every text of the game (each string literal
# under src/, with its \u escapes read) is checked against that cut: a character outside it fails the
# build with the file and line of the text, so no text ever draws a missing glyph in the browser.
#
# Usage: font-cut.py FONT GLYPH_LIST SOURCE_DIR OUT_FONT
# Runs with Debian's python3-fonttools (tools/web/install-deps.sh installs it); exits 1 on a missing
# character or a failed cut.
import pathlib
import re
import sys

# A C++ string or character literal, with an optional u8/u/U/L prefix; raw strings are read whole.
LITERAL = re.compile(r'(?:u8|u|U|L)?R"([^(\s]*)\((.*?)\)\1"|(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"', re.S)
ESCAPE = re.compile(r'\\(u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|x[0-9a-fA-F]+|[0-7]{1,3}|.)', re.S)
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)


def read_ranges(path):
    """The code points of the glyph list: one range (U+XXXX-U+YYYY) or code point a line, # comments."""
    points = set()
    for number, line in enumerate(pathlib.Path(path).read_text(encoding='utf-8').splitlines(), 1):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        m = re.fullmatch(r'U\+([0-9A-Fa-f]{4,6})(?:\s*-\s*U\+([0-9A-Fa-f]{4,6}))?', line)
        if not m:
            sys.exit(f'quadrant: {path}:{number}: not a code point or range: {line!r}')
        first = int(m.group(1), 16)
        last = int(m.group(2), 16) if m.group(2) else first
        points.update(range(first, last + 1))
    return points


def atlas_ranges(source_dir):
    """The desktop atlas's code points (platform/gui/GlyphRanges.inc: `0xFIRST, 0xLAST,` a line): the
    page's font holds every one of them too."""
    points = set()
    path = pathlib.Path(source_dir) / 'platform' / 'gui' / 'GlyphRanges.inc'
    for line in path.read_text(encoding='utf-8').splitlines():
        m = re.match(r'\s*0x([0-9A-Fa-f]+),\s*0x([0-9A-Fa-f]+),', line)
        if m:
            points.update(range(int(m.group(1), 16), int(m.group(2), 16) + 1))
    if not points:
        sys.exit(f'quadrant: {path}: no glyph ranges found')
    return points


def literal_text(body):
    """A literal's characters as the program has them (escapes decoded; a \\x byte kept as a byte)."""
    def decode(m):
        e = m.group(1)
        if e[0] in 'uU':
            return chr(int(e[1:], 16))
        if e[0] == 'x' or e[0].isdigit():
            return ''  # bytes spelt out one by one: control codes, never drawn text
        return {'n': '\n', 't': '\t', 'r': '\r'}.get(e, e)
    return ESCAPE.sub(decode, body)


def strip_comments(text):
    """The source without its comments (string literals that hold // are kept)."""
    out, pos = [], 0
    for m in re.finditer(r'"(?:[^"\\\n]|\\.)*"|' + COMMENT.pattern, text, re.S):
        if m.group(0).startswith('"'):
            continue
        out.append(text[pos:m.start()])
        out.append('\n' * m.group(0).count('\n'))  # line numbers stay right
        pos = m.end()
    out.append(text[pos:])
    return ''.join(out)


def game_texts(source_dir):
    """(character, file, line) for every drawable character of every string literal under src/."""
    for path in sorted(pathlib.Path(source_dir).rglob('*')):
        if path.suffix not in ('.cpp', '.h') or not path.is_file():
            continue
        text = strip_comments(path.read_text(encoding='utf-8'))
        for m in LITERAL.finditer(text):
            body = m.group(2) if m.group(2) is not None else m.group(3)
            line = text.count('\n', 0, m.start()) + 1
            for ch in literal_text(body):
                if ord(ch) >= 0x20 and ord(ch) != 0x7F:
                    yield ch, path, line


def main():
    if len(sys.argv) != 5:
        sys.exit('usage: font-cut.py FONT GLYPH_LIST SOURCE_DIR OUT_FONT')
    font_path, list_path, source_dir, out_path = sys.argv[1:]
    import logging
    from fontTools import subset
    from fontTools.ttLib import TTFont
    logging.getLogger('fontTools').setLevel(logging.ERROR)  # tables it drops (FFTM) are no news

    wanted = read_ranges(list_path) | atlas_ranges(source_dir)
    face = TTFont(font_path)
    in_face = set(face.getBestCmap())
    cut = wanted & in_face

    missing = {}
    for ch, path, line in game_texts(source_dir):
        if ord(ch) not in cut and ord(ch) not in missing:
            missing[ord(ch)] = f'{path}:{line}'
    if missing:
        for point, where in sorted(missing.items()):
            why = 'not in the font' if point not in in_face else f'not in {list_path}'
            print(f"quadrant: {where}: a text of the game draws U+{point:04X} '{chr(point)}', which the "
                  f'page\'s font lacks ({why}); add it to {list_path}', file=sys.stderr)
        sys.exit(1)

    options = subset.Options()
    options.layout_features = ['kern', 'liga']  # what Dear ImGui draws with: no complex shaping
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6]  # the licence's and the family's names stay
    options.notdef_outline = True
    options.hinting = False  # the atlas is rasterised by stb_truetype, which reads no hints
    options.desubroutinize = True
    cutter = subset.Subsetter(options)
    cutter.populate(unicodes=sorted(cut))
    cutter.subset(face)
    out = pathlib.Path(out_path)
    out.parent.mkdir(parents=True, exist_ok=True)
    face.save(str(out))
    kept = set(TTFont(str(out)).getBestCmap())
    if not cut <= kept:
        sys.exit(f'quadrant: the cut font lost {len(cut - kept)} of its characters')


if __name__ == '__main__':
    main()
