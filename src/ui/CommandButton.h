#pragma once

#include <QPushButton>

// A command button whose caption wraps onto further lines when it does not fit the
// button's width, as the design's narrow buttons need.
class CommandButton : public QPushButton
{
    Q_OBJECT

public:
    CommandButton(const QString &caption, QWidget *parent);

    // A button of the design on `frame`: its name, caption and place, in the default font.
    static CommandButton *add(QWidget *frame, const char *name, const QString &caption,
                              const QRect &place);

protected:
    void paintEvent(QPaintEvent *event) override;
};
