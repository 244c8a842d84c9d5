/*
 * Turns each key press on a text box into single-byte character codes and calls the handler once
 * per code, then lets the event go on to the box.
 */
#include "KeyPressFilter.h"

#include <link/Ansi.h>

#include <QKeyEvent>
#include <QLineEdit>

namespace {

constexpr qint16 CodeDelete = 127;
// What a character without a single-byte code arrives as.
constexpr qint16 CodeUnknown = '?';

// When textToAnsi gives no bytes the code is '?'; otherwise it is the first byte read unsigned, so
// codes run from 0 to 255.
qint16 codeOf(QChar c)
{
    const std::optional<QByteArray> byte = textToAnsi(QStringView(&c, 1));
    return byte ? qint16(quint8(byte->at(0))) : CodeUnknown;
}

} // namespace

KeyPressFilter::KeyPressFilter(QLineEdit *box, Handler handler)
    : QObject(box)
    , m_handler(std::move(handler))
{
    // The filter is parented to the box, so it goes when the box does.
    box->installEventFilter(this);
}

QList<qint16> KeyPressFilter::characterCodes(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return {KeyCode::Enter};
    case Qt::Key_Backspace:
        return {KeyCode::Backspace};
    case Qt::Key_Escape:
        return {KeyCode::Escape};
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return {};
    default:
        break;
    }
    const Qt::KeyboardModifiers chord = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    // Ctrl with a letter gives its control code, so Ctrl+A is 1 and Ctrl+C is 3. With Alt also
    // held, the chord is no longer Ctrl alone and the key falls through to its text.
    if (chord == Qt::ControlModifier && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
        return {qint16(event.key() - Qt::Key_A + 1)};
    QList<qint16> codes;
    for (const QChar c : event.text()) {
        const qint16 code = codeOf(c);
        if (code != CodeDelete)
            codes.append(code);
    }
    return codes;
}

bool KeyPressFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        for (qint16 code : characterCodes(*static_cast<QKeyEvent *>(event)))
            m_handler(code);
    }
    return QObject::eventFilter(watched, event);
}
