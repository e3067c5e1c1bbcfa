#pragma once

#include "qtui/windows/GQUIWindow.h"

class QLineEdit;

// Asks for a password: the text, an information icon, one hidden field.
class GQUIPasswordWindow : public GQUIWindow
{
public:
    GQUIPasswordWindow(const GString& title, const GString& text);

    // Whether the window was confirmed with OK; the password then is the
    // field's text, otherwise it is emptied.
    bool GetPassword(GString& password) const;

    // At least as wide as the window title plus a margin.
    QSize sizeHint() const override;

private:
    bool mAccepted = false;
    QLineEdit* mField;
};
