#pragma once

#include <QString>
#include <QtGlobal>

// Conversions between numbers and hexadecimal text.

// A byte as two capital hexadecimal digits, with a leading zero.
QString NumToHex(quint8 value);

// The value of the first character as a hexadecimal digit (either case), 0 for any other
// character. An empty text is changed to one blank in the caller's variable.
int HexStrToDec(QString &SrcVal);

// The first four characters as a 16-bit hexadecimal number, the first being the most
// significant; missing or non-hexadecimal characters count as 0.
int WrdStrToDec(const QString &SrcVal);
