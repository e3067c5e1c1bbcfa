/*
 * Stores progress state and calls a notification hook after updating it. The hooks are empty by
 * default. SetValue only moves forward, while ForceValue and ResetValue can go back.
 */
#include "foundation/core/GProgressor.h"

GProgressor::GProgressor() : mValue(-1), mMaximum(-1) {}

GProgressor::~GProgressor() = default;

void GProgressor::Update() {}

void GProgressor::ValueChanged() {}

void GProgressor::MaximumChanged() {}

void GProgressor::TextChanged() {}

void GProgressor::SetValue(int64_t value)
{
    if (value <= mValue)
        return;
    mValue = value;
    ValueChanged();
}

void GProgressor::ForceValue(int64_t value)
{
    mValue = value;
    ValueChanged();
}

void GProgressor::ResetValue()
{
    mValue = -1;
    ValueChanged();
}

void GProgressor::Complete()
{
    // Does nothing while the maximum is still -1, since the value starts at -1 too.
    if (mMaximum <= mValue)
        return;
    mValue = mMaximum;
    ValueChanged();
}

void GProgressor::SetMaximum(int64_t maximum)
{
    if (maximum == mMaximum)
        return;
    mMaximum = maximum;
    MaximumChanged();
}

void GProgressor::SetText(const GString& text)
{
    if (text == mText)
        return;
    mText = text;
    TextChanged();
}
