#pragma once

#include <QSize>

class QDialog;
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
// A row of the grid: the label of the string ID and the field.
void AddField(QGridLayout* fields, int row, int labelID, QLineEdit* field);
// The icon beside the word-wrapped text, the grid of fields, OK and Cancel;
// the size fixed to the size hint. OK sets accepted and accepts the dialog.
void Arrange(QDialog* dialog, const QString& text, QLabel* icon, QGridLayout* fields, bool& accepted);
// The dialog's own hint, widened to the window title plus a margin.
QSize WidenedToTitle(const QDialog* dialog, QSize hint);
} // namespace GQUIPasswordLayout
