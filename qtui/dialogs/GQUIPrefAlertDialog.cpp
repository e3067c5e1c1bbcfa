/*
 * Runs a modal alert and turns the button pressed and the state of the check box into a remembered
 * answer. RunPrefAlert returns at once for an answer already remembered; otherwise it wraps the
 * caller's variable, then builds, places and runs the dialog. OK and Cancel both pass through
 * Finish, which records the result and writes the answer through the virtual SetValue before the
 * dialog closes.
 */
#include "qtui/dialogs/GQUIPrefAlertDialog.h"

#include "qtui/dialogs/GQUIPasswordLayout.h"
#include "qtui/text/QtTextConversions.h"
#include "qtui/widgets/QtWindowPlacement.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// The constructor creates no widgets. Build has to follow, and just once, because a widget takes
// only one top-level layout.
GQUIPrefAlertDialogBase::GQUIPrefAlertDialogBase(const GString& title, bool rememberOnOK,
                                                 bool rememberOnCancel)
    : GQUIWindow(title, kModal), mRememberOnOK(rememberOnOK), mRememberOnCancel(rememberOnCancel)
{
}

void GQUIPrefAlertDialogBase::Build(const GString& text, const GString& okText, const GString& cancelText,
                                    const GString& checkText, bool withCancel)
{
    auto* label = new QLabel(GStringToQString(text));
    label->setWordWrap(true);
    QLabel* icon = GQUIPasswordLayout::NewIconLabel(this, withCancel ? QStyle::SP_MessageBoxWarning
                                                                     : QStyle::SP_MessageBoxInformation);

    QDialogButtonBox::StandardButtons buttons = QDialogButtonBox::Ok;
    if (withCancel)
        buttons |= QDialogButtonBox::Cancel;
    mButtons = new QDialogButtonBox(buttons);
    connect(mButtons, &QDialogButtonBox::accepted, this, &GQUIPrefAlertDialogBase::accept);
    // Without a Cancel button there is nothing to connect, but Escape still reaches reject and
    // counts as 0.
    if (withCancel)
        connect(mButtons, &QDialogButtonBox::rejected, this, &GQUIPrefAlertDialogBase::reject);
    if (!okText.IsEmpty())
        mButtons->button(QDialogButtonBox::Ok)->setText(GStringToQString(okText));
    // The button box returns null for a button it doesn't have, so the Cancel text may only be set
    // when that button was asked for.
    if (withCancel && !cancelText.IsEmpty())
        mButtons->button(QDialogButtonBox::Cancel)->setText(GStringToQString(cancelText));

    // With an empty text the pointer stays null, and Finish then writes kAsk whatever the user
    // chooses.
    if (!checkText.IsEmpty())
        mCheckBox = new QCheckBox(GStringToQString(checkText));

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0);
    top->addWidget(label, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    if (mCheckBox != nullptr)
        layout->addWidget(mCheckBox);
    layout->addWidget(mButtons);
    updateGeometry();
    // The size is fixed last, since the check box and the changed button texts both affect the
    // hint.
    setFixedSize(sizeHint());
    setSizeGripEnabled(false);
}

void GQUIPrefAlertDialogBase::accept()
{
    // The answer is written before the base class closes the dialog, so it is in place when exec
    // returns.
    Finish(1);
    QDialog::accept();
}

void GQUIPrefAlertDialogBase::reject()
{
    Finish(0);
    QDialog::reject();
}

void GQUIPrefAlertDialogBase::Finish(int32_t result)
{
    mResult = result;
    GTriState answer = GTriStateValue::kAsk;
    if (mCheckBox != nullptr && mCheckBox->isChecked())
    {
        // With the box ticked, OK gives 2 if mRememberOnOK is set, and Cancel gives 0 if
        // mRememberOnCancel is set. OK with the box ticked but mRememberOnOK false matches neither
        // branch and stays at 1, so the alert comes again.
        if (mRememberOnOK && result == 1)
            answer = GTriStateValue::kRememberedOK;
        else if (mRememberOnCancel && result == 0)
            answer = GTriStateValue::kRememberedCancel;
    }
    SetValue(answer);
}

int RunPrefAlert(const GString& title, const GString& text, const GString& okText, const GString& cancelText,
                 const GString& checkText, bool withCancel, bool rememberOnOK, bool rememberOnCancel,
                 GTriState& answer)
{
    if (answer == GTriStateValue::kRememberedOK)
        return 1;
    // Any value other than 1 and 2 is treated like a remembered Cancel, so a stray 5 also returns
    // 0 without an alert.
    if (answer != GTriStateValue::kAsk)
        return 0;
    // Both copies of this object point to the caller's variable, so Finish changes answer
    // directly. The dialog is local and can't outlive it.
    GetterSetter<GTriState> value(&answer);
    GQUIPrefAlertDialogTemplate<GetterSetter<GTriState>, GetterSetter<GTriState>> dialog(
        title, rememberOnOK, rememberOnCancel, value, value);
    dialog.Build(text, okText, cancelText, checkText, withCancel);
    CenterOnCursorScreen(&dialog);
    dialog.exec();
    return dialog.GetResult();
}
