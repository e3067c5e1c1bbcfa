#pragma once

// The acknowledgements: a header line and the text, with OK.

#include <QDialog>

class GabCopyrightsDialog : public QDialog
{
    Q_OBJECT

public:
    GabCopyrightsDialog(const QString& header, const QString& text, QWidget* parent);
};
