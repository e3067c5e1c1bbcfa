/*
 * Turns measures held in points into text in the user's current unit, and unit names into indexes.
 * The formatting functions get the unit from GetUnit, which reads the installed store once and
 * then answers from an atomic cache. SetUnit goes the other way: cache, store, then signal. While
 * no store is installed GetUnit answers 0 without caching it, so a store installed later is still
 * read.
 */
#include "foundation/core/GUnits.h"

#include <atomic>

#include "foundation/core/GBuffer.h"
#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GFoundationSignals.h"
#include "foundation/core/GSignal.h"
#include "foundation/errors/GStringSource.h"
#include "foundation/errors/GStringTableEntry.h"
#include "foundation/text/GASCIIEncoding.h"

namespace
{
struct Unit
{
    const char* mName;
    double mPointsPerUnit;
    // Added to the decimals a caller asks for, so larger units keep useful precision: a request
    // for 2 gives 5 in metres.
    int32_t mExtraDecimals;
};

// A row's position is its unit index. kListingOrder and the string IDs count on the same order, so
// a row cannot be moved here alone.
const Unit kUnits[GUnits::kUnitCount] = {
    {"pt", 1.0, 0},         {"p", 12.0, 1},          {"in", 72.0, 1},  {"cm", 72.0 / 2.54, 1},
    {"mm", 72.0 / 25.4, 0}, {"m", 72.0 / 0.0254, 3}, {"ft", 864.0, 2},
};

// Maps a list position to a unit index: position 3 gives 6, feet.
const int32_t kListingOrder[GUnits::kUnitCount] = {0, 1, 2, 6, 4, 3, 5};

// The rows of each group follow the order of kUnits. An ID of -1 stands for the one after the
// previous row's, so "Picas" is 1301 and "Inches" 1302.
const GStringTableEntry kUnitStrings[] = {
    {1300, "Points"},    {-1, "Picas"},  {-1, "Inches"}, {-1, "Centimeters"},
    {-1, "Millimeters"}, {-1, "Meters"}, {-1, "Feet"},   {1325, "Pixels per inch"},
    {1400, "Point"},     {-1, "Pica"},   {-1, "Inch"},   {-1, "Centimeter"},
    {-1, "Millimeter"},  {-1, "Meter"},  {-1, "Foot"},   {1425, "Pixel per inch"},
    {1500, "pt"},        {-1, "p"},      {-1, "in"},     {-1, "cm"},
    {-1, "mm"},          {-1, "m"},      {-1, "ft"},     {1525, "ppi"},
};

// -1 until the store was read.
std::atomic<int32_t> gCurrentUnit{-1};
// Borrowed, so a store must stay alive for as long as it is installed.
std::atomic<GUnits::Store*> gStore{nullptr};

bool IsUnit(int32_t index)
{
    return index >= 0 && index < GUnits::kUnitCount;
}

const Unit& UnitAt(int32_t index)
{
    // Index 0 is the fallback, so a bad index reads as points instead of running off the table.
    return kUnits[IsUnit(index) ? index : 0];
}

GString Number(double value, int32_t decimals)
{
    GString text;
    text.Assign(value, decimals);
    return text;
}
} // namespace

void GUnits::SetStore(Store* store)
{
    // The cached unit is left alone: once GetUnit or SetUnit has filled it, a new store is written
    // to but no longer read.
    gStore.store(store);
}

int32_t GUnits::GetUnit()
{
    int32_t unit = gCurrentUnit.load();
    if (unit < 0)
    {
        Store* store = gStore.load();
        if (store == nullptr)
            return 0;
        unit = store->ReadUnit();
        // A bad index from the store is cached as points too, so the store is not asked again.
        if (!IsUnit(unit))
            unit = 0;
        gCurrentUnit.store(unit);
    }
    return unit;
}

void GUnits::SetUnit(int32_t index)
{
    if (!IsUnit(index))
        return;
    // The cache changes before the signal goes out, so a receiver that calls GetUnit already sees
    // the new unit. The signal is sent even when the unit is the same as before.
    gCurrentUnit.store(index);
    if (Store* store = gStore.load())
        store->WriteUnit(GetUnitName(index));
    GSignal<GEmptyMessage>::GetSignal(GFoundationSignals::kUnitsChanged).Send(GEmptyMessage());
}

bool GUnits::ParseUnitName(const GString& name, int32_t& outIndex)
{
    const GBuffer ascii = name.GetBytes(GASCIIEncoding::GetInstance());
    for (int32_t i = 0; i < kUnitCount; ++i)
    {
        if (ascii == GBuffer(kUnits[i].mName))
        {
            // Written only on a match; otherwise the caller's value stays as it was.
            outIndex = i;
            return true;
        }
    }
    return false;
}

int32_t GUnits::ParseUnitName(const GString& name)
{
    int32_t index = 0;
    // 0 is also the index of "pt"; a caller that must tell an unknown name from points needs the
    // overload that returns a bool.
    return ParseUnitName(name, index) ? index : 0;
}

GString GUnits::GetUnitName(int32_t index)
{
    return GString(UnitAt(index).mName);
}

GString GUnits::GetUnitName()
{
    return GetUnitName(GetUnit());
}

double GUnits::GetPointsPerUnit(int32_t index)
{
    return UnitAt(index).mPointsPerUnit;
}

double GUnits::GetPointsPerUnit()
{
    return GetPointsPerUnit(GetUnit());
}

int32_t GUnits::GetExtraDecimals()
{
    return UnitAt(GetUnit()).mExtraDecimals;
}

int32_t GUnits::UnitIndexAtPosition(int32_t position)
{
    return IsUnit(position) ? kListingOrder[position] : 0;
}

void GUnits::FormatWithUnit(GString& outText, int32_t decimals, double points)
{
    // This replaces outText, so the blank and the name are appended to the number alone.
    FormatNumber(outText, decimals, points);
    outText += GString(" ");
    outText += GetUnitName();
}

GString GUnits::FormatWithUnit(int32_t decimals, double points)
{
    GString text;
    FormatWithUnit(text, decimals, points);
    return text;
}

void GUnits::FormatNumber(GString& outText, int32_t decimals, double points)
{
    const Unit& unit = UnitAt(GetUnit());
    // With centimetres current, 72 points and decimals of 2 give 72 / (72 / 2.54) = 2.54,
    // formatted with 2 + 1 = 3 decimals.
    outText = Number(points / unit.mPointsPerUnit, decimals + unit.mExtraDecimals);
}

GString GUnits::FormatNumber(int32_t decimals, double points)
{
    GString text;
    FormatNumber(text, decimals, points);
    return text;
}

void GUnits::FormatPoint(GString& outText, double x, double y, int32_t decimals)
{
    outText = GString("(") + FormatNumber(decimals, x) + GString(", ") + FormatNumber(decimals, y) +
              GString(") ") + GetUnitName();
}

void GUnits::FormatRect(GString& outText, double r0, double r1, double r2, double r3, int32_t decimals)
{
    // The middle two values change places: with points current, 10, 20, 30, 40 come out as "(10,
    // 30, 20, 40) pt".
    outText = GString("(") + FormatNumber(decimals, r0) + GString(", ") + FormatNumber(decimals, r2) +
              GString(", ") + FormatNumber(decimals, r1) + GString(", ") + FormatNumber(decimals, r3) +
              GString(") ") + GetUnitName();
}

void GUnits::FormatPoints(GString& outText, int32_t unit, double value)
{
    // Works opposite to FormatNumber: it multiplies, and by the given unit, not the current one. 2
    // inches become 2 * 72 = 144 points.
    outText = GString(GBuffer("%f"), value * GetPointsPerUnit(unit));
}

GString GUnits::FormatPoints(int32_t unit, double value)
{
    GString text;
    FormatPoints(text, unit, value);
    return text;
}

void GUnits::AddBuiltInStrings()
{
    GStringSource::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", kUnitStrings,
                                     static_cast<int>(sizeof(kUnitStrings) / sizeof(kUnitStrings[0])), false);
}
