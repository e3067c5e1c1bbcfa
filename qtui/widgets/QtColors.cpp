/*
 * Copies colour channels between a triple of doubles and a QColor; alpha becomes 1 one way and is
 * dropped the other.
 */
#include "qtui/widgets/QtColors.h"

void SetQColorFromRGB(const RGBTriple& rgb, QColor& color)
{
    color.setRgbF(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2]), 1.0f);
}

QColor RGBToQColor(const RGBTriple& rgb)
{
    QColor color;
    SetQColorFromRGB(rgb, color);
    return color;
}

RGBTriple QColorToRGB(const QColor& color)
{
    return {color.redF(), color.greenF(), color.blueF()};
}
