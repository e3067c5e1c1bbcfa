#pragma once

#include <QString>

#include "foundation/core/GTable.h"

class QWidget;

// Turns a sentence with placeholders "%1" to "%9" into a row: labels for the
// text between them and the numbered widgets in their places, appended to
// the output in reading order. A placeholder without a widget is left out.
void SplitTextAroundWidgets(const QString& text, const GTable<QWidget*>& widgets, GTable<QWidget*>& output);
