#pragma once

// The seven length units, each defined by its size in points (1/72 inch), and
// the user's current unit, kept in the preferences (section "General", key
// "UnitV3", the unit's name). Measures are stored in points; these functions
// turn them into text in the current unit.
//
// Indexes: 0 "pt", 1 "p", 2 "in", 3 "cm", 4 "mm", 5 "m", 6 "ft". An index
// outside them is taken as points.

#include <cstdint>

#include "foundation/text/GString.h"

class GUnits
{
public:
    GUnits() = delete;

    static constexpr int32_t kUnitCount = 7;

    // Where the current unit is kept between runs. The preference layer,
    // which sits above this one, installs its store when it starts.
    class Store
    {
    public:
        virtual ~Store() = default;
        // The stored unit's index; points when nothing usable is stored.
        virtual int32_t ReadUnit() = 0;
        virtual void WriteUnit(const GString& inName) = 0;
    };
    // The store is not owned; null removes it.
    static void SetStore(Store* inStore);

    // Read from the store on first use and cached for the process; points,
    // not cached, while no store is installed.
    static int32_t GetUnit();
    // Caches the unit, hands its name to the store (the user preferences)
    // and fires signal 105. An index that names no unit is ignored.
    static void SetUnit(int32_t inIndex);

    // False for a text that names no unit.
    static bool ParseUnitName(const GString& inName, int32_t& outIndex);
    // 0 for a text that names no unit.
    static int32_t ParseUnitName(const GString& inName);
    static GString GetUnitName(int32_t inIndex);
    static GString GetUnitName();
    static double GetPointsPerUnit(int32_t inIndex);
    static double GetPointsPerUnit();
    static int32_t GetExtraDecimals();
    // The listing order: points, picas, inches, feet, millimetres,
    // centimetres, metres.
    static int32_t UnitIndexAtPosition(int32_t inPosition);

    // The measure in the current unit with up to decimals plus the unit's
    // extra decimals, then a blank and the unit's name: "1 cm".
    static void FormatWithUnit(GString& outText, int32_t inDecimals, double inPoints);
    static GString FormatWithUnit(int32_t inDecimals, double inPoints);
    // The same without the unit's name.
    static void FormatNumber(GString& outText, int32_t inDecimals, double inPoints);
    static GString FormatNumber(int32_t inDecimals, double inPoints);
    // "(x, y) cm"
    static void FormatPoint(GString& outText, double inX, double inY, int32_t inDecimals);
    // "(r0, r2, r1, r3) cm"
    static void FormatRect(GString& outText, double inR0, double inR1, double inR2, double inR3,
                           int32_t inDecimals);
    // A value given in a unit, in points, with up to six decimals.
    static void FormatPoints(GString& outText, int32_t inUnit, double inValue);
    static GString FormatPoints(int32_t inUnit, double inValue);

    // The English unit names (IDs 1300 plural, 1400 singular, 1500
    // abbreviation, plus the unit's index; plus 25 for pixels per inch).
    static void AddBuiltInStrings();
};
