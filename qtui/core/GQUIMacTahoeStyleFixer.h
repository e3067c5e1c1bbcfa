#pragma once

#include <QObject>

class QWidget;

// Tones down the near-white backgrounds that macOS 27's style gives windows,
// popups and scroll areas, and squares the corners of line edits. Installed by
// the application only on macOS 27 or later.
class GQUIMacTahoeStyleFixer : public QObject
{
    Q_OBJECT

public:
    explicit GQUIMacTahoeStyleFixer(QObject* parent = nullptr);

    bool eventFilter(QObject* object, QEvent* event) override;

private:
    static void FixShownWidget(QWidget* widget);
    static void FixScrollAreaWidget(QWidget* widget, const char* defaultName);
    static void FixLineEdit(QWidget* widget);
};
