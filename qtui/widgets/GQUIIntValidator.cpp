#include "qtui/widgets/GQUIIntValidator.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace
{
// Optional blanks, an optional sign, digits, optional blanks: what a number
// field may hold while it is being typed.
const QRegularExpression& TypedIntegerPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*[+-]?[0-9]*\\s*$"));
    return pattern;
}

int32_t NearestInRange(double value, int32_t bottom, int32_t top)
{
    // NaN compares false with everything and has no integer.
    if (std::isnan(value))
        return 0;
    if (value >= top)
        return top;
    if (value <= bottom)
        return bottom;
    // Strictly between two 32-bit values, so the truncation is defined.
    return static_cast<int32_t>(value >= 0 ? value + 0.5 : value - 0.5);
}
} // namespace

GQUIIntValidator::GQUIIntValidator(QObject* parent)
    : QValidator(parent), mBottom(std::numeric_limits<int32_t>::min()),
      mTop(std::numeric_limits<int32_t>::max())
{
}

QValidator::State GQUIIntValidator::validate(QString& input, int&) const
{
    if (!TypedIntegerPattern().match(input).hasMatch())
        return Invalid;
    QString repaired = input;
    fixup(repaired);
    return repaired == input ? Acceptable : Intermediate;
}

void GQUIIntValidator::fixup(QString& input) const
{
    bool ok = false;
    int32_t value = input.toInt(&ok, 10);
    if (!ok)
    {
        const double number = input.toDouble(&ok);
        value = ok ? NearestInRange(number, mBottom, mTop) : 0;
    }
    if (value < mBottom)
        value = mBottom;
    if (value > mTop)
        value = mTop;
    input = QString::number(value, 10);
}
