/*
 * Builds a modal dialog with two hidden fields from the shared password layout and compares them
 * when the caller asks for the result. The OK button sets mAccepted through a reference given to
 * Arrange, so GetPassword is meaningful only after the dialog has been run. Comparing and
 * reporting a mismatch happen in GetPassword, when the dialog has already been confirmed.
 */
#include "qtui/dialogs/GQUICreatePasswordDialog.h"

#include "qtui/dialogs/GQUIPasswordLayout.h"
#include "qtui/text/QtTextConversions.h"

#include "foundation/core/GUserMessage.h"
#include "foundation/prefs/GStringManager.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace
{
constexpr int kPasswordLabelID = 2440;
constexpr int kConfirmLabelID = 2441;
constexpr int kWrongConfirmID = 2442;
constexpr int kNoMatchID = 2443;
} // namespace

GQUICreatePasswordDialog::GQUICreatePasswordDialog(const GString& title, const GString& text)
    : GQUIWindow(title, kModal), mField(GQUIPasswordLayout::NewPasswordField()),
      mConfirmField(GQUIPasswordLayout::NewPasswordField())
{
    QLabel* icon = GQUIPasswordLayout::NewIconLabel(this, QStyle::SP_MessageBoxInformation);
    auto* fields = new QGridLayout;
    GQUIPasswordLayout::AddField(fields, 0, kPasswordLabelID, mField);
    GQUIPasswordLayout::AddField(fields, 1, kConfirmLabelID, mConfirmField);
    // Until this call the fields have no parent; installing the layout makes the dialog their
    // owner.
    GQUIPasswordLayout::Arrange(this, GStringToQString(text), icon, fields, mAccepted);
    mField->setFocus(Qt::OtherFocusReason);
}

bool GQUICreatePasswordDialog::GetPassword(GString& password, bool& matched) const
{
    // A return of true means only that OK was pressed. The caller must also look at matched before
    // using the password, as it stays false after different entries.
    matched = false;
    if (!mAccepted)
    {
        password.Clear();
        return false;
    }
    // QString equality is exact: letter case counts.
    if (mField->text() == mConfirmField->text())
    {
        password = QStringToGString(mField->text());
        matched = true;
    }
    else
    {
        GUserMessage::GetInstance()->Error(GStringManager::GetString(kWrongConfirmID),
                                           GStringManager::GetString(kNoMatchID));
    }
    return true;
}

QSize GQUICreatePasswordDialog::sizeHint() const
{
    // Arrange already reaches this override from the constructor's body, so the fixed size takes
    // the title into account.
    return GQUIPasswordLayout::WidenedToTitle(this, QDialog::sizeHint());
}
