/*
 * Draws a push button whose caption wraps. The style paints the button without text, and the
 * caption is then drawn word-wrapped inside the style's contents rectangle.
 */
#include "CommandButton.h"

#include "Look.h"

#include <QStyleOptionButton>
#include <QStylePainter>

CommandButton::CommandButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{}

CommandButton *CommandButton::add(QWidget *frame, const char *name, const QString &caption,
                                  const QRect &place)
{
    auto *button = new CommandButton(caption, frame);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    button->setFont(Look::defaultFont());
    return button;
}

void CommandButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The text is cleared so that drawControl paints only the bevel and focus, and the caption is
    // not drawn twice.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // With TextShowMnemonic, an '&' in the caption underlines the next character instead of
    // showing itself.
    painter.drawItemText(contents, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                         option.palette, isEnabled(), caption, QPalette::ButtonText);
}
