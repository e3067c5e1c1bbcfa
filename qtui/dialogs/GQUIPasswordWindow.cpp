/*
 * Builds a modal dialog with one hidden field from the shared password layout and hands out its
 * text once the dialog was confirmed. Arrange gets mAccepted by reference and its OK button is
 * what sets it, so after Cancel or any other way of closing GetPassword still finds it false.
 */
#include "qtui/dialogs/GQUIPasswordWindow.h"

#include "qtui/dialogs/GQUIPasswordLayout.h"
#include "qtui/text/QtTextConversions.h"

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
    QLabel* icon = GQUIPasswordLayout::NewIconLabel(this, QStyle::SP_MessageBoxInformation);
    mField = GQUIPasswordLayout::NewPasswordField();
    auto* fields = new QGridLayout;
    GQUIPasswordLayout::AddField(fields, 0, kPasswordLabelID, mField);
    GQUIPasswordLayout::Arrange(this, GStringToQString(text), icon, fields, mAccepted);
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
