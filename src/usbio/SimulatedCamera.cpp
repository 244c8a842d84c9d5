/*
 * Answers the command strings of a simulated board's camera from one stored picture: size queries,
 * picture chunks, a whole-picture UART read and plain acknowledgments. The size commands reset a
 * chunk counter, and each chunk request then advances it by one. A chunk request may be cut short
 * or dropped by its number. Unknown commands give no reply.
 */
#include "SimulatedCamera.h"

#include <algorithm>

namespace {

constexpr QByteArrayView Header("OK :");
// The bytes between the header and the picture bytes, and after them in a longer answer.
constexpr char LeadByte = '\xEE';
constexpr char TailByte = '\xDD';
constexpr int LeadCount = 5;

QByteArray answer(const QByteArray &text)
{
    return Header.toByteArray() + text;
}

} // namespace

void SimulatedCamera::setUartReads(UartReads reads, int delayMs)
{
    m_uartReads = reads;
    m_uartDelayMs = delayMs;
}

std::optional<SimulatedBoard::Reply> SimulatedCamera::reply(const QByteArray &command)
{
    // Capture and reset are acknowledged by the header alone.
    if (command == "C:04" || command == "C:05")
        return SimulatedBoard::Reply{answer({}), 0};
    if (command == "C:02#" || command == "C:12#" || command == "C:15#") {
        m_nextChunk = 0;
        const QByteArray length
            = QByteArray::number(m_picture.size(), 16).toUpper().rightJustified(4, '0');
        return SimulatedBoard::Reply{answer(m_sizeAnswer.isEmpty() ? length : m_sizeAnswer), 0};
    }
    // A request's trailing blank is one of the blanks that fill its block.
    if (command == "C:02" || command == "C:12") {
        SimulatedBoard::Reply chunk = chunkAnswer();
        // Shortening is applied before the loss check, and the counter advances even when the
        // answer is lost, so the next request gets the following chunk.
        if (const auto cut = m_shortChunks.constFind(m_nextChunk); cut != m_shortChunks.cend())
            chunk.bytes.truncate(*cut);
        if (m_lostChunks.contains(m_nextChunk++))
            return std::nullopt;
        return chunk;
    }
    if (command == "C:15")
        return uartAnswer();
    // The size command takes one character, 1 to 9 or A or B.
    if (command.size() == 5 && command.startsWith("C:03")
        && QByteArrayView("123456789AB").contains(command.back()))
        return SimulatedBoard::Reply{answer({}), 0};
    if (command.size() == 6 && command.startsWith("C:10 ") && command.back() >= '0'
        && command.back() <= '7')
        return SimulatedBoard::Reply{answer({}), 0};
    return std::nullopt;
}

SimulatedBoard::Reply SimulatedCamera::chunkAnswer()
{
    QByteArray bytes = answer(QByteArray(LeadCount, LeadByte));
    const qsizetype start = qsizetype(m_nextChunk) * ChunkSize;
    // The start is clamped to the picture size, so a chunk past the end comes back as 512 zero
    // bytes. For a 1000-byte picture, chunk 1 takes 488 bytes and is padded with 24 zeros.
    QByteArray part = m_picture.mid(std::min(start, m_picture.size()), ChunkSize);
    part.append(ChunkSize - part.size(), '\0');
    bytes += part;
    // The header, five lead bytes and 512 picture bytes already make 521, so by default no tail
    // byte is added; a set size of 530 adds nine.
    bytes.append(std::max(0, m_chunkAnswerSize - int(bytes.size())), TailByte);
    return {bytes, 0};
}

SimulatedBoard::Reply SimulatedCamera::uartAnswer() const
{
    if (m_uartReads == UartReads::One)
        return {m_picture, 0};
    // For an odd length the second read is one byte longer: 7 bytes split 3 and 4.
    const qsizetype half = m_picture.size() / 2;
    SimulatedBoard::Reply reply{m_picture.first(half), 0};
    reply.further = {m_picture.sliced(half)};
    reply.furtherDelayMs = m_uartReads == UartReads::SecondLate ? m_uartDelayMs : 0;
    return reply;
}
