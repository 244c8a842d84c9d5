#pragma once

#include "SimulatedBoard.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <optional>

// The camera behind the simulated board. It holds one picture (none at first: its length is
// then 0) and serves it over the SPI path in 512-byte chunks ("C:02#" and "C:02 ", or "C:12#"
// and "C:12 ") and over the UART path in one go ("C:15#" and "C:15 "), the raw answer
// carrying the picture alone. It also takes the capture command "C:04" and the size,
// baud-rate and reset commands ("C:03x", "C:10 x", "C:05").
class SimulatedCamera
{
public:
    static constexpr int ChunkAnswerSize = 521;
    static constexpr int ChunkSize = 512;

    // How the board answers "C:15 ": the whole picture in one read, or split in two reads
    // that finish together, or of which the second finishes `delayMs` after the first.
    enum class UartReads { One, TwoTogether, SecondLate };

    void setPicture(const QByteArray &picture) { m_picture = picture; }
    const QByteArray &picture() const { return m_picture; }

    // What the size commands answer after the header in place of the length ("fail1", a text
    // that is no number, ...); empty for the length in four hexadecimal digits.
    void setSizeAnswer(const QByteArray &text) { m_sizeAnswer = text; }
    // Chunk answers longer than the header, five bytes and 512 picture bytes.
    void setChunkAnswerSize(int bytes) { m_chunkAnswerSize = bytes; }
    // The answer to chunk request `number` (from 0 after each size command) is lost.
    void loseChunk(int number) { m_lostChunks.insert(number); }
    // The answer to chunk request `number` stops after its first `bytes` bytes.
    void shortenChunk(int number, int bytes) { m_shortChunks.insert(number, bytes); }
    void setUartReads(UartReads reads, int delayMs = 0);

    std::optional<SimulatedBoard::Reply> reply(const QByteArray &command);

private:
    SimulatedBoard::Reply chunkAnswer();
    SimulatedBoard::Reply uartAnswer() const;

    QByteArray m_picture;
    QByteArray m_sizeAnswer;
    int m_chunkAnswerSize = ChunkAnswerSize;
    int m_nextChunk = 0;
    QSet<int> m_lostChunks;
    QHash<int, int> m_shortChunks;
    UartReads m_uartReads = UartReads::One;
    int m_uartDelayMs = 0;
};
