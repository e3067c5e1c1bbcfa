#pragma once

// The built-in encodings (ASCII, MacRoman, PDFDoc, Unicode, MacExpert,
// Standard, UTF-8, WinAnsi), installed and removed as one set. Standard and
// MacExpert take their characters from the glyph tables, so those must be
// loaded first (GUnicodeEncoding::InitGlyphTables).
class GBuiltInEncodings
{
public:
    GBuiltInEncodings() = delete;

    static void Install();
    static void Remove();
};
