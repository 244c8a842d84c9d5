#include "PicSizeReply.h"

#include <link/BoardLink.h>
#include <link/VisibleText.h>

#include <algorithm>

namespace PicSizeReply {

namespace {

const QString Fail1Text = QStringLiteral("fail1");
const QString FailText = QStringLiteral("FAIL");

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

std::optional<qint32> length(QStringView answer)
{
    qint32 value = 0;
    int digits = 0;
    for (const QChar c : answer.first(std::min<qsizetype>(answer.size(), DigitCount))) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            break;
        value = value * 16 + digit;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

Verdict test(const QString &answer, LengthUse use)
{
    const std::optional<qint32> picture = length(answer);
    // A board with nothing captured reports a length of zero.
    if (answer.startsWith(u'0') && picture == 0)
        return {NoDataText};
    // "fail1" is the board's own refusal; the others are how DownLoadCommand reports a
    // failed pipe, an answer without header or a time-out.
    for (const QString &failure : {Fail1Text, BoardLink::NoUsbText, FailText}) {
        if (answer.startsWith(failure))
            return {failure};
    }
    if (use == LengthUse::NotNeeded)
        return {};
    if (!picture)
        return {QStringLiteral("The picture size the board gave, %1, is no hexadecimal number.")
                    .arg(quotedAnswer(answer))};
    // Larger pictures would not fit into the picture buffer; refused before any chunk is asked for.
    if (*picture > BoardLink::PicBufferSize)
        return {QStringLiteral("The picture of %1 bytes is larger than the %2 bytes that can be "
                               "fetched; it was not fetched.")
                    .arg(*picture)
                    .arg(BoardLink::PicBufferSize)};
    return {{}, *picture};
}

} // namespace PicSizeReply

namespace PicChunkReply {

qint32 carried(qint32 remaining)
{
    return std::clamp(remaining, 0, PicChunkSize);
}

void place(QByteArray &picture, qint32 offset, qint32 remaining, QByteArrayView answer)
{
    const qsizetype count = std::clamp<qsizetype>(
        std::min<qsizetype>(
            {carried(remaining), answer.size() - PictureOffset, picture.size() - offset}),
        0, PicChunkSize);
    if (count > 0)
        std::copy_n(answer.cbegin() + PictureOffset, count, picture.begin() + offset);
}

} // namespace PicChunkReply
