#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// Board answers as the window shows them, in the terminal and quoted in message boxes.

// The character shown for `c`: control characters other than CR, LF and TAB show as one
// visible symbol each, so that a shown answer keeps one character per byte.
QChar visibleChar(QChar c);

// The characters of a board answer that a message box quotes.
inline constexpr qsizetype QuotedAnswerLength = 64;

// A board answer as a message box quotes it, in double quotes: its first QuotedAnswerLength
// characters shown as in the terminal, then "…" when the answer was longer. An answer can be
// a whole read of tens of thousands of characters.
QString quotedAnswer(QStringView answer);
