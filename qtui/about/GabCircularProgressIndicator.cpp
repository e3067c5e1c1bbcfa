/*
 * Shows an animated picture beside a text and ties the animation to the widget's visibility. The
 * movie and both labels are children of the widget, so Qt deletes them with it.
 */
#include "qtui/about/GabCircularProgressIndicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>

GabCircularProgressIndicator::GabCircularProgressIndicator(const QString& text, QWidget* parent)
    : QWidget(parent), mMovie(new QMovie(QStringLiteral(":/Resources/indicator.gif"), QByteArray(), this)),
      mMovieLabel(new QLabel(this)), mTextLabel(new QLabel(text, this))
{
    mMovieLabel->setMovie(mMovie);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mMovieLabel);
    layout->addWidget(mTextLabel, 1);
}

void GabCircularProgressIndicator::SetText(const QString& text)
{
    mTextLabel->setText(text);
}

QString GabCircularProgressIndicator::GetText() const
{
    return mTextLabel->text();
}

bool GabCircularProgressIndicator::IsSpinning() const
{
    return mMovie->state() == QMovie::Running;
}

void GabCircularProgressIndicator::setVisible(bool visible)
{
    // QWidget's show() and hide() go through this virtual method, so they start and stop the movie
    // too. Hiding only a parent does not come through here, and the movie then keeps its state.
    if (visible)
        mMovie->start();
    else
        mMovie->stop();
    QWidget::setVisible(visible);
}
