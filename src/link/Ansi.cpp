#include "Ansi.h"

#include <array>

namespace {

// Characters of the bytes 0x80 to 0x9F. The five bytes the code page leaves undefined map
// to the control character of the same value, so that no byte is lost on the way.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98
};

char16_t charOf(quint8 byte)
{
    return byte >= 0x80 && byte <= 0x9F ? HighControls[byte - 0x80] : char16_t(byte);
}

std::optional<quint8> byteOf(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return quint8(c);
    for (quint8 i = 0; i < HighControls.size(); ++i) {
        if (HighControls[i] == c)
            return quint8(0x80 + i);
    }
    return std::nullopt;
}

} // namespace

QString ansiToText(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(charOf(quint8(byte)));
    return text;
}

std::optional<QByteArray> textToAnsi(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QChar c : text) {
        const std::optional<quint8> byte = byteOf(c.unicode());
        if (!byte)
            return std::nullopt;
        *out++ = char(*byte);
    }
    return bytes;
}
