#pragma once

// The busy indicator: the spinning picture and a text beside it. The
// picture moves only while the indicator is shown.

#include <QWidget>

class QLabel;
class QMovie;

class GabCircularProgressIndicator : public QWidget
{
    Q_OBJECT

public:
    GabCircularProgressIndicator(const QString& text, QWidget* parent);
    virtual void SetText(const QString& text);
    QString GetText() const;
    bool IsSpinning() const;
    void setVisible(bool visible) override;

private:
    QMovie* mMovie;
    QLabel* mMovieLabel;
    QLabel* mTextLabel;
};
