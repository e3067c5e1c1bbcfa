#pragma once

#include <QMessageBox>

// A message box that centres itself on the screen under the mouse cursor
// once it has its final size: a box sizes itself only in its show event, so
// centring it before the run would centre Qt's default window size instead.
class GQUICenteredMessageBox : public QMessageBox
{
public:
    explicit GQUICenteredMessageBox(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};
