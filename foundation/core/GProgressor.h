#pragma once

#include "foundation/text/GString.h"

#include <cstdint>

// The display side of progress: a value, a maximum and a text. A subclass
// shows them by overriding the change notifications.
class GProgressor
{
public:
    GProgressor();
    virtual ~GProgressor();
    GProgressor(const GProgressor&) = delete;
    GProgressor& operator=(const GProgressor&) = delete;

    virtual void Update();
    virtual void ValueChanged();
    virtual void MaximumChanged();
    virtual void TextChanged();

    int64_t GetValue() const { return mValue; }
    int64_t GetMaximum() const { return mMaximum; }
    const GString& GetText() const { return mText; }

    // Progress never moves back: a value not above the current one is ignored.
    void SetValue(int64_t value);
    void ForceValue(int64_t value);
    void ResetValue();
    void Complete();
    void SetMaximum(int64_t maximum);
    void SetText(const GString& text);

private:
    int64_t mValue;
    int64_t mMaximum;
    GString mText;
};
