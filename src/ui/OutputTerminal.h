#pragma once

#include <link/LinkSeams.h>

#include <QObject>

class QPlainTextEdit;

// The terminal the link echoes every answer to, shown in a text box. An answer is added at
// the end of the box's text, so echoing costs the same however much the box holds. Control
// characters other than CR, LF and TAB show as one visible symbol each, so the box holds one
// character per answer byte. The length counts a line break as the two characters CR LF; it
// is counted anew when the user edits the box.
class OutputTerminal : public QObject, public TerminalSink
{
    Q_OBJECT

public:
    explicit OutputTerminal(QPlainTextEdit *box);

    qsizetype length() const override { return m_length; }
    void append(const QString &text) override;
    void clear() override;

private:
    void countAnew();

    QPlainTextEdit *m_box;
    qsizetype m_length = 0;
    bool m_writing = false;
};
