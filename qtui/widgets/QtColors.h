#pragma once

#include <QColor>

#include <array>

// The foundation side of a colour: red, green and blue from 0 to 1.
using RGBTriple = std::array<double, 3>;

void SetQColorFromRGB(const RGBTriple& rgb, QColor& color);
QColor RGBToQColor(const RGBTriple& rgb);
RGBTriple QColorToRGB(const QColor& color);
