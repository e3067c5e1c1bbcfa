#pragma once

#include <QPixmap>

#include "foundation/text/GString.h"

class GUserMessage;

// The layer's generic message box with up to four buttons, centred on the
// screen under the mouse cursor and announced as a modal run.
namespace QtMessageBox
{
// Answers: none of the four buttons, Yes, No, Yes to All, Cancel.
enum Answer : int
{
    kNone = 0,
    kYes = 1,
    kNo = 2,
    kYesToAll = 3,
    kCancel = 4,
};

// Icon kinds; any other value shows no icon.
enum Icon : int
{
    kCritical = 1,
    kWarning = 2,
    kInformation = 3,
    kPicture = 4,
};
} // namespace QtMessageBox

// Yes is always there (its text replaced when one is given); No, Yes to All
// and Cancel only with a text. No is the escape button.
int ShowMessageBox(const GString& title, const GString& text, int icon, const GString& yesText,
                   const GString& noText, const GString& yesToAllText, const GString& cancelText);
int ShowPictureMessageBox(const GString& title, const GString& text, const GString& picture,
                          const GString& yesText, const GString& noText, const GString& yesToAllText,
                          const GString& cancelText);
int RunMessageBox(const GString& title, const GString& text, int icon, const GString& yesText,
                  const GString& noText, const GString& yesToAllText, const GString& cancelText,
                  const QPixmap& picture);

GUserMessage* GetUserMessage();
