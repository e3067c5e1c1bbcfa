#!/usr/bin/env python3
"""Builds the built-in encoding data of foundation/text from public standard data.

Run by hand on a Debian 12 machine that has python3-fonttools, unicode-data,
icu-devtools and ghostscript installed; the generated sources are committed, so
neither the build nor CI needs these packages:

    python3 tools/gen_encoding_tables.py [--out foundation/text/generated]

Sources:
  - Adobe Glyph List 2.0: the glyph-list text inside fontTools' agl.py (read
    as text; fontTools itself is not imported);
  - UnicodeData.txt: character names (dingbat pairs) and decompositions;
  - ICU converters through `uconv` (Mac OS Roman, windows-1252), cross-checked
    against the glibc charmaps;
  - ghostscript's encoding vectors (Standard, ISOLatin1, WinAnsi, MacRoman,
    MacExpert, PDFDoc).

The script prints the counts of what it generated and fails when a count
differs from the expected one.
"""

import argparse
import ast
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys

AGL_PATH = "/usr/lib/python3/dist-packages/fontTools/agl.py"
UNICODE_DATA = "/usr/share/unicode/UnicodeData.txt"
CHARMAP_DIR = "/usr/share/i18n/charmaps"
GS_INIT_GLOB = "/usr/share/ghostscript/*/Resource/Init"

EXPECTED = {
    "agl records": 4276,
    "agl two-code-point records": 76,
    "agl codes with several names": 408,
    "dingbat pairs": 187,
    "glyph records": 4650,
    "codes with several names": 588,
    "compatibility pairs": 675,
    "latin rows": 231,
    "standard codes": 149,
    "macroman rows": 208,
    "winansi rows": 218,
    "pdfdoc codes": 229,
    "expert rows": 165,
}

# Dingbat font: Unicode code and the font's glyph name, in the list's order.
DINGBATS = """
2701=a1 2702=a2 2703=a202 2704=a3 260E=a4 2706=a5 2707=a119 2708=a118 2709=a117
261B=a11 261E=a12 270C=a13 270D=a14 270E=a15 270F=a16 2710=a105 2711=a17 2712=a18
2713=a19 2714=a20 2715=a21 2716=a22 2717=a23 2718=a24 2719=a25 271A=a26 271B=a27
271C=a28 271D=a6 271E=a7 271F=a8 2720=a9 2721=a10 2722=a29 2723=a30 2724=a31
2725=a32 2726=a33 2727=a34 2605=a35 2729=a36 272A=a37 272B=a38 272C=a39 272D=a40
272E=a41 272F=a42 2730=a43 2731=a44 2732=a45 2733=a46 2734=a47 2735=a48 2736=a49
2737=a50 2738=a51 2739=a52 273A=a53 273B=a54 273C=a55 273D=a56 273E=a57 273F=a58
2740=a59 2741=a60 2742=a61 2743=a62 2744=a63 2745=a64 2746=a65 2747=a66 2748=a67
2749=a68 274A=a69 274B=a70 25CF=a71 274D=a72 25A0=a73 274F=a74 2750=a203 2751=a75
2752=a204 25B2=a76 25BC=a77 25C6=a78 2756=a79 25D7=a81 2758=a82 2759=a83 275A=a84
275B=a97 275C=a98 275D=a99 275E=a100 2761=a101 2762=a102 2763=a103 2764=a104
2765=a106 2766=a107 2767=a108 2663=a112 2666=a111 2665=a110 2660=a109 2460=a120
2461=a121 2462=a122 2463=a123 2464=a124 2465=a125 2466=a126 2467=a127 2468=a128
2469=a129 2776=a130 2777=a131 2778=a132 2779=a133 277A=a134 277B=a135 277C=a136
277D=a137 277E=a138 277F=a139 2780=a140 2781=a141 2782=a142 2783=a143 2784=a144
2785=a145 2786=a146 2787=a147 2788=a148 2789=a149 278A=a150 278B=a151 278C=a152
278D=a153 278E=a154 278F=a155 2790=a156 2791=a157 2792=a158 2793=a159 2794=a160
2192=a161 2194=a163 2195=a164 2798=a196 2799=a165 279A=a192 279B=a166 279C=a167
279D=a168 279E=a169 279F=a170 27A0=a171 27A1=a172 27A2=a173 27A3=a162 27A4=a174
27A5=a175 27A6=a176 27A7=a177 27A8=a178 27A9=a179 27AA=a193 27AB=a180 27AC=a199
27AD=a181 27AE=a200 27AF=a182 27B1=a201 27B2=a183 27B3=a184 27B4=a197 27B5=a185
27B6=a194 27B7=a198 27B8=a186 27B9=a195 27BA=a187 27BB=a188 27BC=a189 27BD=a190
27BE=a191
"""

# Characters whose compatibility decomposition the glyph-name code needs.
COMPATIBILITY_KEYS = """
00A0 00A8 00AD 00AF 00B4-00B5 00B8 0132-0133 013F-0140 0149 017F 01C4-01CC
01F1-01F3 02D8-02DD 037A 0384 03D0-03D2 03D5-03D6 03F0-03F2 03F4-03F5 03F9 0587
0675-0678 0E33 0EB3 0EDC-0EDD 0F77 0F79 1E9A 1FBD 1FBF-1FC0 1FFE 2002-2006
2008-200A 2017 2024-2026 2033-2034 2036-2037 203C 203E 2047-2049 2057 205F 20A8
2100-2101 2103 2105-2107 2109 2116 2121 2135-2138 213B 2160-217F 222C-222D
222F-2230 2474-24B5 2A0C 2A74-2A76 2E9F 2EF3 2F00-2FD5 3036 3038-303A 309B-309C
3131-318E 3200-321E 3220-3243 32C0-32CB 3358-3370 33E0-33FE FB00-FB06 FB13-FB17
FB4F FE49-FE4F
"""
# Keys whose mapping is not the database's decomposition.
COMPATIBILITY_OVERRIDES = {0x00A0: [0x0020], 0x00AD: [0x002D]}


def fail(message):
    sys.exit("gen_encoding_tables: " + message)


# ---------------------------------------------------------------- sources

def read_agl():
    """The AGL records as (name, [code points]) in the list's order."""
    with open(AGL_PATH, encoding="utf-8") as f:
        tree = ast.parse(f.read(), AGL_PATH)
    text = None
    for node in tree.body:
        if isinstance(node, ast.Assign) and any(
                isinstance(t, ast.Name) and t.id == "_aglText" for t in node.targets):
            text = ast.literal_eval(node.value)
    if text is None:
        fail("no glyph list in " + AGL_PATH)
    records = []
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        name, codes = line.split(";")
        records.append((name, [int(c, 16) for c in codes.split()]))
    return records


def read_unicode_data():
    names, decompositions = {}, {}
    with open(UNICODE_DATA, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            code = int(fields[0], 16)
            names[code] = fields[1]
            if fields[5]:
                parts = fields[5].split()
                tag = parts[0] if parts[0].startswith("<") else None
                if tag:
                    parts = parts[1:]
                decompositions[code] = (tag, [int(p, 16) for p in parts])
    return names, decompositions


def icu_table(converter):
    """Byte -> code point through an ICU converter, None when unmapped."""
    uconv = shutil.which("uconv")
    if not uconv:
        return None
    table = []
    for b in range(256):
        run = subprocess.run(
            [uconv, "--from-callback", "stop", "-f", converter, "-t", "UTF-32BE"],
            input=bytes([b]), capture_output=True, check=False)
        out = run.stdout
        if run.returncode != 0 or len(out) != 4:
            table.append(None)
        else:
            table.append(int.from_bytes(out, "big"))
    return table


def charmap_table(name):
    """Byte -> code point from a glibc charmap, None when unmapped."""
    path = os.path.join(CHARMAP_DIR, name + ".gz")
    if not os.path.exists(path):
        return None
    table = [None] * 256
    line_re = re.compile(r"^<U([0-9A-Fa-f]{4,8})>\s+/x([0-9a-fA-F]{2})\s")
    with gzip.open(path, "rt", encoding="latin-1") as f:
        for line in f:
            m = line_re.match(line)
            if m:
                b = int(m.group(2), 16)
                if table[b] is None:
                    table[b] = int(m.group(1), 16)
    return table


def platform_table(icu_name, charmap_name):
    icu = icu_table(icu_name)
    glibc = charmap_table(charmap_name)
    if icu is None and glibc is None:
        fail("neither uconv nor the %s charmap is available" % charmap_name)
    if icu is not None and glibc is not None:
        diffs = ["%02X: ICU %s, glibc %s" % (b, fmt_cp(icu[b]), fmt_cp(glibc[b]))
                 for b in range(256) if icu[b] != glibc[b]]
        if diffs:
            print("note: %s: ICU and glibc differ at %d bytes (ICU used): %s"
                  % (icu_name, len(diffs), "; ".join(diffs)))
    return icu if icu is not None else glibc


def fmt_cp(cp):
    return "none" if cp is None else "U+%04X" % cp


def gs_init_dir():
    dirs = sorted(glob.glob(GS_INIT_GLOB))
    if not dirs:
        fail("ghostscript's Resource/Init folder not found")
    return dirs[-1]


def read_gs_encodings():
    """Reads the encoding vectors that ghostscript defines, by name."""
    folder = gs_init_dir()
    files = {"StandardEncoding": "gs_std_e.ps", "ISOLatin1Encoding": "gs_il1_e.ps",
             "WinAnsiEncoding": "gs_wan_e.ps", "MacRomanEncoding": "gs_mro_e.ps",
             "MacExpertEncoding": "gs_mex_e.ps", "PDFDocEncoding": "gs_pdf_e.ps"}
    encodings = {}
    # Dependencies first: ISOLatin1 uses Standard; WinAnsi and PDFDoc use ISOLatin1.
    for enc in ["StandardEncoding", "ISOLatin1Encoding", "MacRomanEncoding",
                "WinAnsiEncoding", "MacExpertEncoding", "PDFDocEncoding"]:
        with open(os.path.join(folder, files[enc]), encoding="latin-1") as f:
            text = f.read()
        encodings[enc] = parse_gs_vector(text, enc, encodings)
    return encodings


def parse_gs_vector(text, name, known):
    tokens = []
    for line in text.splitlines():
        tokens.extend(line.split("%", 1)[0].split())
    try:
        i = tokens.index("/" + name) + 1
    except ValueError:
        fail("no /%s in its ghostscript file" % name)
    vector = []
    while len(vector) < 256:
        tok = tokens[i]
        if tok.startswith("/"):
            vector.append(tok[1:])
            i += 1
        elif tok in known and tokens[i + 3:i + 6] == ["getinterval", "aload", "pop"]:
            start, count = int(tokens[i + 1]), int(tokens[i + 2])
            vector.extend(known[tok][start:start + count])
            i += 6
        else:
            fail("%s: unexpected token %r" % (name, tok))
    if len(vector) != 256:
        fail("%s has %d entries" % (name, len(vector)))
    return [None if n == ".notdef" else n for n in vector]


# ---------------------------------------------------------------- tables

def build_glyph_list(agl, ucd_names):
    records = []  # (packed code, name)
    dropped = []
    for name, cps in agl:
        if len(cps) == 1:
            records.append((cps[0], name))
        elif len(cps) == 2:
            records.append((cps[0] << 16 | cps[1], name))
        else:
            dropped.append(name)  # three or more code points do not fit in 32 bits
    agl_count = len(records)
    two = sum(1 for code, _ in records if code > 0xFFFF)
    counts = {}
    for code, _ in records:
        counts[code] = counts.get(code, 0) + 1
    agl_multi = sum(1 for v in counts.values() if v > 1)

    pairs = DINGBATS.split()
    for pair in pairs:
        code_text, glyph = pair.split("=")
        code = int(code_text, 16)
        if code not in ucd_names:
            fail("U+%04X has no name in UnicodeData.txt" % code)
        records.append((code, ucd_names[code]))
        records.append((code, glyph))

    names = [n for _, n in records]
    if len(set(names)) != len(names):
        fail("a glyph name occurs twice in the glyph list")
    counts = {}
    for code, _ in records:
        counts[code] = counts.get(code, 0) + 1
    stats = {
        "agl records": agl_count,
        "agl two-code-point records": two,
        "agl codes with several names": agl_multi,
        "dingbat pairs": len(pairs),
        "glyph records": len(records),
        "codes with several names": sum(1 for v in counts.values() if v > 1),
    }
    return records, dropped, stats


def expand_ranges(text):
    keys = []
    for item in text.split():
        if "-" in item:
            a, b = (int(x, 16) for x in item.split("-"))
            keys.extend(range(a, b + 1))
        else:
            keys.append(int(item, 16))
    return keys


def build_compatibility(decompositions):
    pairs = []
    notes = []
    for key in expand_ranges(COMPATIBILITY_KEYS):
        if key in COMPATIBILITY_OVERRIDES:
            pairs.append((key, COMPATIBILITY_OVERRIDES[key]))
            continue
        if key not in decompositions:
            fail("U+%04X has no decomposition" % key)
        tag, mapping = decompositions[key]
        if tag is None:
            notes.append("U+%04X has a canonical decomposition" % key)
        pairs.append((key, mapping))
    return pairs, notes


def utf16_units(cps):
    units = []
    for cp in cps:
        if cp > 0xFFFF:
            cp -= 0x10000
            units += [0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF)]
        else:
            units.append(cp)
    return units


def primary_code(encoding, name, codes):
    # A glyph that an encoding carries twice keeps the code the PDF tables
    # give it; the second code is a row of its own (space, hyphen) or, for
    # WinAnsi's spare codes, filled with "bullet" by the encoding itself.
    if encoding == "WinAnsiEncoding" and name == "bullet":
        return 0x95
    return min(codes)


EXTRA_ROWS = [  # (name, {encoding: code}) from the notes of the Latin table
    ("space", {"MacRomanEncoding": 0xCA, "WinAnsiEncoding": 0xA0}),
    ("hyphen", {"WinAnsiEncoding": 0xAD}),
]
WINANSI_BULLET_FILL = {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D}


def build_latin_table(gs):
    columns = ["StandardEncoding", "MacRomanEncoding", "WinAnsiEncoding", "PDFDocEncoding"]
    by_name = {}
    for col, enc in enumerate(columns):
        vector = gs[enc]
        name_codes = {}
        for code, name in enumerate(vector):
            if name is not None:
                name_codes.setdefault(name, []).append(code)
        for name, codes in name_codes.items():
            code = primary_code(enc, name, codes)
            row = by_name.setdefault(name, [0, 0, 0, 0])
            row[col] = code
            for other in codes:
                if other == code:
                    continue
                extra = dict(EXTRA_ROWS).get(name, {})
                allowed = extra.get(enc) == other or (
                    enc == "WinAnsiEncoding" and name == "bullet" and other in WINANSI_BULLET_FILL)
                if not allowed:
                    fail("%s carries %s twice (0x%02X, 0x%02X)" % (enc, name, code, other))
    rows = [(name, *by_name[name]) for name in sorted(by_name)]
    for name, codes in EXTRA_ROWS:
        rows.append((name, *[codes.get(enc, 0) for enc in columns]))
    stats = {
        "latin rows": len(rows),
        "standard codes": sum(1 for r in rows if r[1]),
        "macroman rows": sum(1 for r in rows if r[2]),
        "winansi rows": sum(1 for r in rows if r[3]),
        "pdfdoc codes": sum(1 for r in rows if r[4]),
    }
    return rows, stats


def build_expert_table(gs):
    vector = gs["MacExpertEncoding"]
    rows = sorted((name, code) for code, name in enumerate(vector) if name is not None)
    if len({n for n, _ in rows}) != len(rows):
        fail("MacExpertEncoding carries a glyph twice")
    return rows, {"expert rows": len(rows)}


def build_macroman_unicode(platform):
    table = [0] * 256
    for b in range(1, 256):
        cp = platform[b]
        table[b] = 0 if cp is None or cp > 0xFFFF else cp
    for b in range(1, 0x80):
        if table[b] != b:
            fail("Mac Roman byte 0x%02X is not U+%04X" % (b, b))
    table[0xCA] = 0x0020
    table[0xDB] = 0x00A4
    for b in (0xAD, 0xB0, 0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBD, 0xC3,
              0xC5, 0xC6, 0xD7, 0xF0):
        table[b] = 0
    return table


def build_winansi_unicode(platform):
    table = [0] * 256
    for b in range(256):
        cp = platform[b]
        table[b] = 0 if cp is None or cp > 0xFFFF else cp
    for b in list(range(0x00, 0x09)) + [0x0B, 0x0C] + list(range(0x0E, 0x20)):
        table[b] = 0
    for b in (0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D):
        table[b] = 0x2022
    table[0xA0] = 0x0020
    table[0xAD] = 0x002D
    return table


def build_pdfdoc_unicode(gs, agl_map):
    vector = gs["PDFDocEncoding"]
    table = [0] * 256
    for b in (0x09, 0x0A, 0x0D):
        table[b] = b
    for b, name in enumerate(vector):
        if name is None:
            continue
        if name not in agl_map or len(agl_map[name]) != 1:
            fail("PDFDoc glyph %s has no single code point in the glyph list" % name)
        table[b] = agl_map[name][0]
    undefined = set(range(0x00, 0x09)) | {0x0B, 0x0C} | set(range(0x0E, 0x18)) | {0x7F, 0x9F, 0xAD}
    for b in range(256):
        if (table[b] == 0) != (b in undefined):
            fail("PDFDoc byte 0x%02X: U+%04X disagrees with the undefined codes" % (b, table[b]))
    return table


# ---------------------------------------------------------------- output

HEADER_NOTE = ("// Generated by tools/gen_encoding_tables.py from public standard data.\n"
               "// Do not edit; change the generator and run it again.\n")


def c_string(text):
    out = []
    for ch in text:
        if ch in "\\\"":
            out.append("\\" + ch)
        elif 32 <= ord(ch) < 127:
            out.append(ch)
        else:
            fail("non-ASCII glyph name %r" % text)
    return '"' + "".join(out) + '"'


def u16_literal(units):
    return 'u"' + "".join("\\x%04X" % u if u < 0x80 else "\\u%04X" % u
                          if not 0xD800 <= u <= 0xDFFF else fail("surrogate in mapping")
                          for u in units) + '"'


def write(path, text):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


def write_glyph_list(out, records, stats):
    h = HEADER_NOTE + """#pragma once

// The glyph list: the Adobe Glyph List in its order (names that stand for
// two code points carry both units packed high unit first), then the names
// of the dingbat font, each code first under its Unicode character name and
// then under the font's own glyph name. Ends with a record whose name is null.
struct GGlyphListRecord {
    unsigned int code;
    const char* name;
};

inline constexpr int kGlyphListCount = %d;
inline constexpr int kGlyphListAGLCount = %d;

extern const GGlyphListRecord gGlyphList[kGlyphListCount + 1];
""" % (stats["glyph records"], stats["agl records"])
    lines = ["    {0x%04X, %s}," % (code, c_string(name)) for code, name in records]
    cpp = HEADER_NOTE + """#include "foundation/text/generated/GGlyphListData.h"

const GGlyphListRecord gGlyphList[kGlyphListCount + 1] = {
%s
    {0, nullptr},
};
""" % "\n".join(lines)
    write(os.path.join(out, "GGlyphListData.h"), h)
    write(os.path.join(out, "GGlyphListData.cpp"), cpp)


def write_compatibility(out, pairs):
    h = HEADER_NOTE + """#pragma once

// Compatibility decompositions (one level, tag dropped) of the characters the
// glyph-name code folds. Ends with a record of two zeros.
struct GCompatibilityPair {
    unsigned int key;
    const char16_t* mapping;  // zero-terminated UTF-16 units
};

inline constexpr int kCompatibilityPairCount = %d;

extern const GCompatibilityPair gCompatibilityPairs[kCompatibilityPairCount + 1];
""" % len(pairs)
    lines = ["    {0x%04X, %s}," % (key, u16_literal(utf16_units(m))) for key, m in pairs]
    cpp = HEADER_NOTE + """#include "foundation/text/generated/GCompatibilityData.h"

const GCompatibilityPair gCompatibilityPairs[kCompatibilityPairCount + 1] = {
%s
    {0, nullptr},
};
""" % "\n".join(lines)
    write(os.path.join(out, "GCompatibilityData.h"), h)
    write(os.path.join(out, "GCompatibilityData.cpp"), cpp)


def u16_table(name, table):
    rows = []
    for i in range(0, 256, 8):
        rows.append("    " + ", ".join("0x%04X" % v for v in table[i:i + 8]) + ",")
    return "const unsigned short %s[256] = {\n%s\n};\n" % (name, "\n".join(rows))


def write_code_tables(out, latin, expert, mac, win, pdf):
    h = HEADER_NOTE + """#pragma once

// Latin text glyphs with their codes in the four Latin encodings (0 = not in
// that encoding), in ascending order of glyph name, followed by the second
// codes of "space" (MacRoman, WinAnsi) and "hyphen" (WinAnsi).
struct GLatinCodeRow {
    unsigned char standardCode;
    unsigned char macRomanCode;
    unsigned char winAnsiCode;
    unsigned char pdfDocCode;
    const char* glyphName;
};

// Expert glyphs with their MacExpertEncoding codes.
struct GExpertCodeRow {
    unsigned char macExpertCode;
    const char* glyphName;
};

inline constexpr int kLatinCodeRowCount = %d;
inline constexpr int kExpertCodeRowCount = %d;

extern const GLatinCodeRow gLatinCodeTable[kLatinCodeRowCount];
extern const GExpertCodeRow gExpertCodeTable[kExpertCodeRowCount];

// Character of each byte value as one UTF-16 unit; 0 = no character.
extern const unsigned short gMacRomanUnicode[256];
extern const unsigned short gWinAnsiUnicode[256];
extern const unsigned short gPDFDocUnicode[256];
""" % (len(latin), len(expert))
    latin_lines = ["    {0x%02X, 0x%02X, 0x%02X, 0x%02X, %s}," % (s, m, w, p, c_string(n))
                   for n, s, m, w, p in latin]
    expert_lines = ["    {0x%02X, %s}," % (code, c_string(name)) for name, code in expert]
    cpp = HEADER_NOTE + """#include "foundation/text/generated/GCodeTableData.h"

const GLatinCodeRow gLatinCodeTable[kLatinCodeRowCount] = {
%s
};

const GExpertCodeRow gExpertCodeTable[kExpertCodeRowCount] = {
%s
};

%s
%s
%s""" % ("\n".join(latin_lines), "\n".join(expert_lines),
         u16_table("gMacRomanUnicode", mac), u16_table("gWinAnsiUnicode", win),
         u16_table("gPDFDocUnicode", pdf))
    write(os.path.join(out, "GCodeTableData.h"), h)
    write(os.path.join(out, "GCodeTableData.cpp"), cpp)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(root, "foundation", "text", "generated"))
    parser.add_argument("--force", action="store_true",
                        help="write the tables even when a count differs from the expected one")
    args = parser.parse_args()

    agl = read_agl()
    ucd_names, decompositions = read_unicode_data()
    gs = read_gs_encodings()

    records, dropped, stats = build_glyph_list(agl, ucd_names)
    pairs, compat_notes = build_compatibility(decompositions)
    stats["compatibility pairs"] = len(pairs)
    latin, latin_stats = build_latin_table(gs)
    stats.update(latin_stats)
    expert, expert_stats = build_expert_table(gs)
    stats.update(expert_stats)

    agl_map = {name: cps for name, cps in agl}
    mac = build_macroman_unicode(platform_table("macintosh", "MACINTOSH"))
    win = build_winansi_unicode(platform_table("windows-1252", "CP1252"))
    pdf = build_pdfdoc_unicode(gs, agl_map)

    print("AGL names left out (more than two code points): %s" % ", ".join(dropped))
    for note in compat_notes:
        print("note: " + note)
    mismatches = 0
    for key, expected in EXPECTED.items():
        got = stats[key]
        flag = "" if got == expected else "   <-- expected %d" % expected
        mismatches += got != expected
        print("%-30s %5d%s" % (key, got, flag))
    print("MacRoman/WinAnsi/PDFDoc bytes with a character: %d/%d/%d"
          % tuple(sum(1 for v in t if v) for t in (mac, win, pdf)))
    if mismatches and not args.force:
        fail("%d count(s) differ from the expected ones; nothing written (--force writes anyway)"
             % mismatches)

    os.makedirs(args.out, exist_ok=True)
    write_glyph_list(args.out, records, stats)
    write_compatibility(args.out, pairs)
    write_code_tables(args.out, latin, expert, mac, win, pdf)
    print("written to " + args.out)

if __name__ == "__main__":
    main()
