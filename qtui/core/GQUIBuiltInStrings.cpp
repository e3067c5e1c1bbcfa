/*
 * Holds the English texts in one constant table and hands it out in two ways: as a pointer with a
 * count, or by registering it with the string manager. Both use the same array, so a text added to
 * it reaches both without another change. GQUIFramework calls Register at its first start, and
 * only if the foundation came up.
 */
#include "qtui/core/GQUIBuiltInStrings.h"

#include "foundation/core/GBuffer.h"
#include "foundation/prefs/GStringManager.h"

namespace
{
// IDs rise through the table and none occurs twice; a new entry should keep to that. The ID, not
// the text, tells entries apart: "Y:" stands at 11010009 among the colours and at 11010079 among
// the variable widgets. A %1 marks the place of an inserted value and must survive a rewording.
// Adjacent literals join, so 11010039 is a single entry of two lines.
const GStringTableEntry kEntries[] = {
    {1, "Framework DEBUG Alert\n\n%1\n\n"},
    {11, "OK"},
    {12, "Cancel"},
    {13, "Caution"},
    {14, "Warning"},
    {15, "Yes"},
    {16, "No"},
    {17, "Apply"},
    {18, "of"},
    {19, "%"},
    {20, "Browse..."},
    {21, "Yes to All"},
    {1100, "Don't show this message again"},
    {2021, "All Files"},
    {2022, "Supported Files"},
    {2100, "Actions"},
    {2421, "Select \"%1\""},
    {2422, "untitled folder"},
    {2423, "Accept all types"},
    {2430, "Select Fork From %1"},
    {2431, "No usable data forks were found for the selected file"},
    {2440, "Password"},
    {2441, "Confirm Password"},
    {2442, "Wrong confirm"},
    {2443, "Passwords do not match"},
    // Colour widgets.
    {11010000, "Cyan"},
    {11010001, "Magenta"},
    {11010002, "Yellow"},
    {11010003, "Black"},
    {11010004, "Red"},
    {11010005, "Green"},
    {11010006, "Blue"},
    {11010007, "C:"},
    {11010008, "M:"},
    {11010009, "Y:"},
    {11010010, "K:"},
    {11010011, "Gray"},
    {11010012, "RGB"},
    {11010013, "CMYK"},
    {11010014, "G:"},
    {11010015, "R:"},
    {11010016, "B:"},
    {11010017, "Hue"},
    {11010018, "deg"},
    {11010019, "Saturation"},
    {11010020, "Brightness"},
    {11010021, "L"},
    {11010022, "a"},
    {11010023, "b"},
    // Page-range widgets.
    {11010030, "Current page"},
    {11010031, "User selection"},
    {11010032, "Pages"},
    {11010033, "Complete document"},
    {11010034, "pages from current page"},
    {11010035, "(eg: 1-10,15,20-)"},
    {11010036, "Odd pages only"},
    {11010037, "Even pages only"},
    {11010038, "All pages"},
    {11010039, "Add pages or intervals (e.g. 1-10,15,20-).\n"
               "Add R to count from the back (e.g. R3-R1 for the last 3 pages)."},
    // Page-box widgets.
    {11010050, "Page Box:"},
    {11010051, "Media Box"},
    {11010052, "Crop Box"},
    {11010053, "Trim Box"},
    {11010054, "Bleed Box"},
    {11010055, "Art Box"},
    {11010060, "Show Help"},
    {11010061, "Hide Help"},
    // Variable widgets.
    {11010070, "Anchor Point"},
    {11010071, "W:"},
    {11010072, "H:"},
    {11010073, "Select Variable:"},
    {11010074, "Settings:"},
    {11010075, "Lower Left"},
    {11010076, "Size"},
    {11010077, "Upper Right"},
    {11010078, "X:"},
    {11010079, "Y:"},
    {11010080, "Total digits:"},
    {11010081, "Increment/Decrement page numbers with"},
    {11010082, "Use Variable"},
    {11010083, "Insert"},
    {11010084, "Present value:"},
    // List-editing widgets.
    {11010140, "Add ->"},
    {11010141, "<- Remove"},
    {11010142, "<- Swap ->"},
    {11010143, "Move Up"},
    {11010144, "Move Down"},
};
} // namespace

const GStringTableEntry* GQUIBuiltInStrings::GetEntries()
{
    return kEntries;
}

int GQUIBuiltInStrings::GetCount()
{
    // Counted here, where kEntries is still an array; the pointer from GetEntries no longer
    // carries the length.
    return static_cast<int>(sizeof(kEntries) / sizeof(kEntries[0]));
}

void GQUIBuiltInStrings::Register()
{
    // The encoding named here applies to the bytes of the whole table, which are plain ASCII as
    // they stand.
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", kEntries, GetCount(), false);
}
