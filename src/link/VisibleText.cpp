#include "VisibleText.h"

#include <algorithm>

namespace {

// The Unicode block of control pictures: U+2400 + code for the codes below 0x20, U+2421
// for DEL; other control characters show as the replacement character.
constexpr char16_t ControlPictures = 0x2400;
constexpr char16_t DeletePicture = 0x2421;
constexpr char16_t Replacement = 0xFFFD;
constexpr char16_t Ellipsis = 0x2026;

} // namespace

QChar visibleChar(QChar c)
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

QString quotedAnswer(QStringView answer)
{
    QString quoted(u'"');
    for (const QChar c : answer.first(std::min(answer.size(), QuotedAnswerLength)))
        quoted += visibleChar(c);
    if (answer.size() > QuotedAnswerLength)
        quoted += QChar(Ellipsis);
    quoted += u'"';
    return quoted;
}
