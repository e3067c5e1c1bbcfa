#pragma once

#include <QChar>
#include <QString>

// Wrapping of long message texts at 80 columns for message boxes.

// The text trimmed, its line ends made line feeds, and each line longer than
// 80 characters broken at the first white space from its 81st character on,
// or after the first punctuation mark, "/" or "\" there. A long word without
// such a character stays whole.
QString WrapMessageText(const QString& text);

// Punctuation, "/" and "\": a long line may break after one of these.
bool IsBreakCharacter(QChar character);
