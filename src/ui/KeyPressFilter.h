#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;
class QLineEdit;

// The character codes the KeyPress handlers act on.
namespace KeyCode {
inline constexpr qint16 Backspace = 8;
inline constexpr qint16 Enter = 13;
inline constexpr qint16 Escape = 27;
} // namespace KeyCode

// Hands a text box's key presses to its KeyPress handler as character codes before the box
// takes them, one call per character the box receives from the keyboard: printable
// characters, Enter (13), Backspace (8), Escape (27) and control-key characters. Cursor keys,
// Delete, Tab and function keys make no call. Every key then reaches the box as typed.
class KeyPressFilter : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(qint16 &KeyAscii)>;

    KeyPressFilter(QLineEdit *box, Handler handler);

    // The character codes a key press gives, in order; empty for keys that give none.
    static QList<qint16> characterCodes(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Handler m_handler;
};
