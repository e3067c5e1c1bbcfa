#include "qtui/dialogs/GQUICreatePasswordDialog.h"

#include "qtui/dialogs/GQUIPasswordLayout.h"
#include "qtui/text/QtTextConversions.h"

#include "foundation/core/GUserMessage.h"
#include "foundation/prefs/GStringManager.h"

#include <QDialogButtonBox>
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
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QLabel* icon = GQUIPasswordLayout::NewIconLabel(this, QStyle::SP_MessageBoxInformation);
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(StringIDToQString(kPasswordLabelID)), 0, 0);
    fields->addWidget(mField, 0, 1);
    fields->addWidget(new QLabel(StringIDToQString(kConfirmLabelID)), 1, 0);
    fields->addWidget(mConfirmField, 1, 1);
    GQUIPasswordLayout::Arrange(this, GStringToQString(text), icon, fields, buttons);
    connect(buttons, &QDialogButtonBox::accepted, this,
            [this]
            {
                mAccepted = true;
                accept();
            });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    mField->setFocus(Qt::OtherFocusReason);
}

bool GQUICreatePasswordDialog::GetPassword(GString& password, bool& matched) const
{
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
    return GQUIPasswordLayout::WidenedToTitle(this, QDialog::sizeHint());
}
