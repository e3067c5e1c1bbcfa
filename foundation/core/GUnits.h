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
        virtual void WriteUnit(const GString& name) = 0;
    };
    // The store is not owned; null removes it.
    static void SetStore(Store* store);

    // Read from the store on first use and cached for the process; points,
    // not cached, while no store is installed.
    static int32_t GetUnit();
    // Caches the unit, hands its name to the store (the user preferences)
    // and fires signal 105. An index that names no unit is ignored.
    static void SetUnit(int32_t index);

    // False for a text that names no unit.
    static bool ParseUnitName(const GString& name, int32_t& outIndex);
    // 0 for a text that names no unit.
    static int32_t ParseUnitName(const GString& name);
    static GString GetUnitName(int32_t index);
    static GString GetUnitName();
    static double GetPointsPerUnit(int32_t index);
    static double GetPointsPerUnit();
    static int32_t GetExtraDecimals();
    // The listing order: points, picas, inches, feet, millimetres,
    // centimetres, metres.
    static int32_t UnitIndexAtPosition(int32_t position);

    // The measure in the current unit with up to decimals plus the unit's
    // extra decimals, then a blank and the unit's name: "1 cm".
    static void FormatWithUnit(GString& outText, int32_t decimals, double points);
    static GString FormatWithUnit(int32_t decimals, double points);
    // The same without the unit's name.
    static void FormatNumber(GString& outText, int32_t decimals, double points);
    static GString FormatNumber(int32_t decimals, double points);
    // "(x, y) cm"
    static void FormatPoint(GString& outText, double x, double y, int32_t decimals);
    // "(r0, r2, r1, r3) cm"
    static void FormatRect(GString& outText, double r0, double r1, double r2, double r3, int32_t decimals);
    // A value given in a unit, in points, with up to six decimals.
    static void FormatPoints(GString& outText, int32_t unit, double value);
    static GString FormatPoints(int32_t unit, double value);

    // The English unit names (IDs 1300 plural, 1400 singular, 1500
    // abbreviation, plus the unit's index; plus 25 for pixels per inch).
    static void AddBuiltInStrings();
};
