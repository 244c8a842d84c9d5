#include "OutputTerminal.h"

#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The Unicode block of control pictures: U+2400 + code for the codes below 0x20, U+2421
// for DEL; other control characters show as the replacement character.
constexpr char16_t ControlPictures = 0x2400;
constexpr char16_t DeletePicture = 0x2421;
constexpr char16_t Replacement = 0xFFFD;

} // namespace

OutputTerminal::OutputTerminal(QPlainTextEdit *box)
    : QObject(box)
    , m_box(box)
{
    connect(box->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_writing)
            countAnew();
    });
    countAnew();
}

QChar OutputTerminal::visible(QChar c)
{
    const char16_t code = c.unicode();
    if (code == u'\r' || code == u'\n' || code == u'\t')
        return c;
    if (code < 0x20)
        return QChar(char16_t(ControlPictures + code));
    if (code == 0x7F)
        return QChar(DeletePicture);
    if (c.category() == QChar::Other_Control)
        return QChar(Replacement);
    return c;
}

void OutputTerminal::append(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown)
        c = visible(c);

    const QScopedValueRollback writing(m_writing, true);
    QTextCursor end(m_box->document());
    end.movePosition(QTextCursor::End);
    end.insertText(shown);
    m_length += text.size();
}

void OutputTerminal::clear()
{
    const QScopedValueRollback writing(m_writing, true);
    m_box->clear();
    m_length = 0;
}

void OutputTerminal::countAnew()
{
    // The document keeps one separator between lines where the text has CR LF.
    const QTextDocument *document = m_box->document();
    m_length = document->characterCount() - 1 + document->blockCount() - 1;
}
