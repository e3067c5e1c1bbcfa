/*
 * Creates the widgets of the password dialogs and joins them into one layout. The field and icon
 * functions return widgets without a parent; they get their owner when Arrange installs the outer
 * layout on the dialog. The grid has to be filled through AddField before Arrange runs, because
 * Arrange fixes the dialog's size from what is there.
 */
#include "qtui/dialogs/GQUIPasswordLayout.h"

#include "qtui/text/QtTextConversions.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
constexpr int kIconSize = 40;
constexpr int kTitleMargin = 80;
} // namespace

QLineEdit* GQUIPasswordLayout::NewPasswordField()
{
    auto* field = new QLineEdit;
    field->setEchoMode(QLineEdit::Password);
    return field;
}

QLabel* GQUIPasswordLayout::NewIconLabel(QWidget* dialog, int standardPixmap)
{
    auto* icon = new QLabel;
    icon->setPixmap(dialog->style()
                        ->standardIcon(static_cast<QStyle::StandardPixmap>(standardPixmap), nullptr, dialog)
                        .pixmap(kIconSize, kIconSize));
    return icon;
}

void GQUIPasswordLayout::AddField(QGridLayout* fields, int row, int labelID, QLineEdit* field)
{
    fields->addWidget(new QLabel(StringIDToQString(labelID)), row, 0);
    fields->addWidget(field, row, 1);
}

void GQUIPasswordLayout::Arrange(QDialog* dialog, const QString& text, QLabel* icon, QGridLayout* fields,
                                 bool& accepted)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0);
    // The stretch of 1 gives the spare width to the text, while the icon keeps its own; the field
    // column below is treated the same way.
    top->addWidget(label, 1);
    fields->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(top);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    // The size hint is virtual, so a dialog's own widening applies here. Anything added afterwards
    // would not enlarge the dialog.
    dialog->setFixedSize(dialog->sizeHint());
    dialog->setSizeGripEnabled(false);
    // The lambda keeps a reference to the flag, which must therefore live as long as the dialog; a
    // member of the dialog does. It is set before accept so that code reacting to the close
    // already sees it.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog,
                     [dialog, &accepted]
                     {
                         accepted = true;
                         dialog->accept();
                     });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

QSize GQUIPasswordLayout::WidenedToTitle(const QDialog* dialog, QSize hint)
{
    // With a hint 300 wide, a title of 260 pixels gives 260 + 80 = 340 and widens the dialog; a
    // title of 200 gives 280 and the hint stays at 300. The height is not touched.
    const int titleWidth = dialog->fontMetrics().horizontalAdvance(dialog->windowTitle()) + kTitleMargin;
    hint.setWidth(std::max(hint.width(), titleWidth));
    return hint;
}
