#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// The answers of a picture fetch: the size answer (`PicSizeReply`), which gives the picture's
// length as four hexadecimal digits, and the chunk answers (`PicChunkReply`), each carrying the
// next 512 picture bytes after nine leading bytes.
namespace PicSizeReply {

inline constexpr int DigitCount = 4;

// The number that the hexadecimal digits (either case) at the start of the first four
// characters write; an answer with fewer digits gives the value of those it has. None when
// the answer does not open with a hexadecimal digit.
std::optional<qint32> length(QStringView answer);

// What the fetch makes of a size answer: the text of the message box that refuses it, or the
// picture's length. The raw fetch reads no length and skips the tests that need one.
struct Verdict
{
    QString refusal;
    qint32 length = 0;
    bool refused() const { return !refusal.isEmpty(); }
};
enum class LengthUse { Needed, NotNeeded };
Verdict test(const QString &answer, LengthUse use);

inline const QString NoDataText = QStringLiteral("No Data");

} // namespace PicSizeReply

namespace PicChunkReply {

inline constexpr qint32 PicChunkSize = 512;
// The picture bytes of a chunk answer follow the header and five more bytes.
inline constexpr qint32 PictureOffset = 9;

// The picture bytes the next chunk answer carries when `remaining` are still to come: 512, or
// fewer for the last chunk, none for the last request of a length that 512 divides.
qint32 carried(qint32 remaining);

// Copies the picture bytes of one chunk answer into `picture` at `offset`: 512 of them, or
// the `remaining` ones of the last chunk. Nothing is copied outside either buffer.
void place(QByteArray &picture, qint32 offset, qint32 remaining, QByteArrayView answer);

} // namespace PicChunkReply
