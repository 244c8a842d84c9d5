/*
 * Echoes text into a plain text box with control characters made visible, and keeps a running
 * length that counts each line break as two characters.
 */
#include "OutputTerminal.h"

#include <link/VisibleText.h>

#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>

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

void OutputTerminal::append(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown)
        c = visibleChar(c);

    // This flag makes the contentsChanged handler skip the full recount while writing; the length
    // is added directly instead.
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
    // Example: lines "ab" and "cd" give characterCount 6 and two blocks, so the length is 6 - 1 +
    // 2 - 1 = 6, the size of "ab", CR LF, "cd".
    m_length = document->characterCount() - 1 + document->blockCount() - 1;
}
