/*
 * Builds a fixed-size dialog from a header and a text that the caller passes in, with an OK button
 * that accepts it. All widgets are made in the constructor and owned by the dialog, and the object
 * names let them be found from outside.
 */
#include "qtui/about/GabCopyrightsDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

GabCopyrightsDialog::GabCopyrightsDialog(const QString& header, const QString& text, QWidget* parent)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    // Closing this dialog must not count as closing the application's last window.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(550, 450);
    setWindowTitle(tr("Copyrights"));

    auto* headerLabel = new QLabel(header, this);
    headerLabel->setObjectName(QStringLiteral("header"));
    QFont bold = headerLabel->font();
    bold.setWeight(QFont::Bold);
    headerLabel->setFont(bold);
    headerLabel->setMinimumHeight(30);
    headerLabel->setFrameShape(QFrame::NoFrame);
    headerLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* view = new QTextEdit(this);
    view->setObjectName(QStringLiteral("text"));
    view->setReadOnly(true);
    // Set as plain text, so that angle brackets in a licence are shown and not read as markup.
    view->setPlainText(text);

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headerLabel);
    layout->addWidget(view);
    layout->addLayout(row);
}
