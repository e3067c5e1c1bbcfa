#pragma once

#include "qtui/windows/GQUIWindow.h"

class QLineEdit;

// Asks for a new password twice.
class GQUICreatePasswordDialog : public GQUIWindow
{
    Q_OBJECT

public:
    GQUICreatePasswordDialog(const GString& title, const GString& text);

    // Whether the dialog was confirmed with OK. Cancelled: the password is
    // emptied. Confirmed with equal entries (letter case counts): the
    // password is the entry and matched is true. Confirmed with different
    // entries: the user is told, the password is left as it was.
    bool GetPassword(GString& password, bool& matched) const;

    QSize sizeHint() const override;

private:
    bool mAccepted = false;
    QLineEdit* mField;
    QLineEdit* mConfirmField;
};
