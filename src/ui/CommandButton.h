#pragma once

#include <QPushButton>

// A command button whose caption wraps onto further lines when it does not fit the
// button's width, as the design's narrow buttons need.
class CommandButton : public QPushButton
{
    Q_OBJECT

public:
    CommandButton(const QString &caption, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
