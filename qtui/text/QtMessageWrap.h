#pragma once

#include <QChar>
#include <QString>

// Wrapping of long message texts at 80 columns for message boxes.

// Punctuation, "/" and "\": a long line may break after one of these.
bool IsBreakCharacter(QChar character);
