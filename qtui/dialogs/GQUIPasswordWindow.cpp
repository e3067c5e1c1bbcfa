#include "qtui/dialogs/GQUIPasswordWindow.h"

#include "qtui/dialogs/GQUIPasswordLayout.h"
#include "qtui/text/QtTextConversions.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace
{
constexpr int kPasswordLabelID = 2440;
} // namespace

GQUIPasswordWindow::GQUIPasswordWindow(const GString& title, const GString& text) : GQUIWindow(title, kModal)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QLabel* icon = GQUIPasswordLayout::NewIconLabel(this, QStyle::SP_MessageBoxInformation);
    mField = GQUIPasswordLayout::NewPasswordField();
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(StringIDToQString(kPasswordLabelID)), 0, 0);
    fields->addWidget(mField, 0, 1);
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

bool GQUIPasswordWindow::GetPassword(GString& password) const
{
    if (mAccepted)
        password = QStringToGString(mField->text());
    else
        password.Clear();
    return mAccepted;
}

QSize GQUIPasswordWindow::sizeHint() const
{
    return GQUIPasswordLayout::WidenedToTitle(this, QDialog::sizeHint());
}
