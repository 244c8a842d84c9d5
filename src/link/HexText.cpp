/*
 * Converts between bytes and hexadecimal text: NumToHex splits a byte into two nibbles, and
 * WrdStrToDec folds four single-digit HexStrToDec readings into one 16-bit value.
 */
#include "HexText.h"

#include "Ansi.h"

namespace {

QChar hexDigit(int value)
{
    // ASCII codes: 48 plus value gives '0' to '9', and 55 plus value gives 'A' to 'F' for 10 to
    // 15.
    return QChar(value < 10 ? 48 + value : 55 + value);
}

} // namespace

QString NumToHex(quint8 value)
{
    return QString(hexDigit((value & 0xF0) / 16)) + hexDigit(value & 0x0F);
}

int HexStrToDec(QString &SrcVal)
{
    if (SrcVal.isEmpty())
        SrcVal = QStringLiteral(" ");
    const std::optional<QByteArray> code = textToAnsi(QStringView(SrcVal).first(1));
    const int c = code ? quint8(code->at(0)) : -1;
    if (c >= 48 && c <= 57)
        return c - 48;
    if (c >= 65 && c <= 70)
        return c - 55;
    if (c >= 97 && c <= 102)
        return c - 87;
    return 0;
}

int WrdStrToDec(const QString &SrcVal)
{
    int value = 0;
    for (qsizetype k = 0; k < 4; ++k) {
        QString digit = k < SrcVal.size() ? QString(SrcVal.at(k)) : QString();
        // Shifts in one nibble per character, so "1A" reads as 0x1A00.
        value = value * 16 + HexStrToDec(digit);
    }
    return value;
}
