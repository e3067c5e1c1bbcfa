/*
 * Builds a message box from up to four button texts, runs it modally and translates the clicked
 * button into a QtMessageBox answer. Both Show functions end in RunMessageBox; they differ in that
 * one passes an empty pixmap and the caller's icon, the other a pixmap found by name and the
 * picture icon. Buttons are created first, since their texts and the escape role can only be set
 * on existing ones.
 */
#include "qtui/messages/QtMessageBox.h"

#include "qtui/core/GQUIFramework.h"
#include "qtui/messages/GQUICenteredMessageBox.h"
#include "qtui/text/QtTextConversions.h"
#include "qtui/widgets/QtPictures.h"
#include "qtui/widgets/QtWindowPlacement.h"

#include "foundation/core/GUserMessage.h"

#include <QAbstractButton>
#include <QMessageBox>

int ShowMessageBox(const GString& title, const GString& text, int icon, const GString& yesText,
                   const GString& noText, const GString& yesToAllText, const GString& cancelText)
{
    return RunMessageBox(title, text, icon, yesText, noText, yesToAllText, cancelText, QPixmap());
}

int ShowPictureMessageBox(const GString& title, const GString& text, const GString& picture,
                          const GString& yesText, const GString& noText, const GString& yesToAllText,
                          const GString& cancelText)
{
    return RunMessageBox(title, text, QtMessageBox::kPicture, yesText, noText, yesToAllText, cancelText,
                         PixmapFromName(GStringToQString(picture)));
}

int RunMessageBox(const GString& title, const GString& text, int icon, const GString& yesText,
                  const GString& noText, const GString& yesToAllText, const GString& cancelText,
                  const QPixmap& picture)
{
    GQUICenteredMessageBox box(GQUIFramework::GetDialogParent());
    box.setWindowTitle(GStringToQString(title));
    box.setText(GStringToQString(text));
    // Yes is the one button that needs no text, so the box can always be answered.
    QMessageBox::StandardButtons buttons = QMessageBox::Yes;
    if (!noText.IsEmpty())
        buttons |= QMessageBox::No;
    if (!yesToAllText.IsEmpty())
        buttons |= QMessageBox::YesToAll;
    if (!cancelText.IsEmpty())
        buttons |= QMessageBox::Cancel;
    box.setStandardButtons(buttons);
    switch (icon)
    {
    case QtMessageBox::kCritical:
        box.setIcon(QMessageBox::Critical);
        break;
    case QtMessageBox::kWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case QtMessageBox::kInformation:
        box.setIcon(QMessageBox::Information);
        break;
    case QtMessageBox::kPicture:
        box.setIconPixmap(picture);
        break;
    default:
        break;
    }
    // Without a text the button keeps Qt's own label.
    if (!yesText.IsEmpty())
        box.button(QMessageBox::Yes)->setText(GStringToQString(yesText));
    box.setDefaultButton(QMessageBox::Yes);
    // The test is repeated because a button that was not requested does not exist, and box.button
    // would return null for it.
    if (!noText.IsEmpty())
    {
        box.button(QMessageBox::No)->setText(GStringToQString(noText));
        // Escape or closing the box then answers kNo, even when Cancel is there too. Without a No
        // button Qt picks the escape button itself: Cancel if present, or Yes if it stands alone.
        box.setEscapeButton(QMessageBox::No);
    }
    if (!yesToAllText.IsEmpty())
        box.button(QMessageBox::YesToAll)->setText(GStringToQString(yesToAllText));
    if (!cancelText.IsEmpty())
        box.button(QMessageBox::Cancel)->setText(GStringToQString(cancelText));

    // Creates the native window early, so that both notices can carry its id.
    const WId window = box.winId();
    GQUIFramework::NotifyModalBegin(window);
    // A first placing; the box centres itself again in its show event, when its size is final.
    CenterOnCursorScreen(&box);
    box.exec();
    GQUIFramework::NotifyModalEnd(window);

    QAbstractButton* clicked = box.clickedButton();
    // A run that ended without a button has nothing to translate.
    if (clicked == nullptr)
        return QtMessageBox::kNone;
    switch (box.standardButton(clicked))
    {
    case QMessageBox::Yes:
        return QtMessageBox::kYes;
    case QMessageBox::No:
        return QtMessageBox::kNo;
    case QMessageBox::YesToAll:
        return QtMessageBox::kYesToAll;
    case QMessageBox::Cancel:
        return QtMessageBox::kCancel;
    default:
        return QtMessageBox::kNone;
    }
}

GUserMessage* GetUserMessage()
{
    return GUserMessage::GetInstance();
}
