#pragma once

#include <QSize>

class QDialog;
class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QString;
class QWidget;

// The parts that the two password dialogs share.
namespace GQUIPasswordLayout
{
// A field whose text is hidden as it is typed.
QLineEdit* NewPasswordField();
// The style's standard icon of the kind, 40 by 40 pixels.
QLabel* NewIconLabel(QWidget* dialog, int standardPixmap);
// The icon beside the word-wrapped text, the grid of fields, the buttons;
// the size fixed to the size hint.
void Arrange(QDialog* dialog, const QString& text, QLabel* icon, QGridLayout* fields,
             QDialogButtonBox* buttons);
// The dialog's own hint, widened to the window title plus a margin.
QSize WidenedToTitle(const QDialog* dialog, QSize hint);
} // namespace GQUIPasswordLayout
