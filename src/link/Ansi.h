#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Bytes and characters of the board link convert one to one through the Windows-1252 code
// page: every byte has its character (a zero byte is a NUL character), and a text converts
// back only when each of its characters has a single-byte code.
QString ansiToText(QByteArrayView bytes);
std::optional<QByteArray> textToAnsi(QStringView text);
