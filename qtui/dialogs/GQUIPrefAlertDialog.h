#pragma once

#include "qtui/windows/GQUIWindow.h"

#include <cstdint>

class QCheckBox;
class QDialogButtonBox;

// A three-valued preference: ask, or the answer remembered.
using GTriState = int32_t;
namespace GTriStateValue
{
constexpr GTriState kRememberedCancel = 0;
constexpr GTriState kAsk = 1;
constexpr GTriState kRememberedOK = 2;
} // namespace GTriStateValue

// An alert with an optional check box whose answer goes into a three-valued
// preference, so that a choice not to see the alert again can be kept.
class GQUIPrefAlertDialogBase : public GQUIWindow
{
    Q_OBJECT

public:
    GQUIPrefAlertDialogBase(const GString& title, bool rememberOnOK, bool rememberOnCancel);

    // Adds the text with its icon (warning with Cancel, else information),
    // the check box when checkText is not empty, and the buttons; empty
    // button texts keep the standard ones.
    void Build(const GString& text, const GString& okText, const GString& cancelText,
               const GString& checkText, bool withCancel);

    // Also reached by Escape and by closing the window.
    void accept() override;
    void reject() override;

    virtual GTriState GetValue() = 0;
    virtual void SetValue(GTriState value) = 0;

    // 1 after OK, 0 otherwise.
    int32_t GetResult() const { return mResult; }
    QCheckBox* GetCheckBox() const { return mCheckBox; }

private:
    void Finish(int32_t result);

    int32_t mResult = 0;
    bool mRememberOnOK;
    bool mRememberOnCancel;
    QCheckBox* mCheckBox = nullptr;
    QDialogButtonBox* mButtons = nullptr;
};

// Reads and writes the caller's value.
template <class T> class GetterSetter
{
public:
    explicit GetterSetter(T* value) : mValue(value) {}
    T operator()() const { return *mValue; }
    void operator()(T value) const { *mValue = value; }

private:
    T* mValue;
};

template <class Getter, class Setter> class GQUIPrefAlertDialogTemplate : public GQUIPrefAlertDialogBase
{
public:
    GQUIPrefAlertDialogTemplate(const GString& title, bool rememberOnOK, bool rememberOnCancel, Getter getter,
                                Setter setter)
        : GQUIPrefAlertDialogBase(title, rememberOnOK, rememberOnCancel), mGetter(getter), mSetter(setter)
    {
    }

    GTriState GetValue() override { return mGetter(); }
    void SetValue(GTriState value) override { mSetter(value); }

private:
    Getter mGetter;
    Setter mSetter;
};

// Shows the alert while answer is 1 (ask) and writes the answer back: 2 only
// after OK with the box ticked and rememberOnOK, 0 only after Cancel with
// the box ticked and rememberOnCancel, else 1. A remembered answer returns
// at once without showing anything. Returns 1 for OK, else 0.
int RunPrefAlert(const GString& title, const GString& text, const GString& okText, const GString& cancelText,
                 const GString& checkText, bool withCancel, bool rememberOnOK, bool rememberOnCancel,
                 GTriState& answer);
