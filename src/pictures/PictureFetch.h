#pragma once

#include <QImage>
#include <QString>

#include <functional>

class BoardLink;
class MessageSink;

// The two picture fetches and their shared frame: the picture is assembled in the link's
// PicBuffer, the whole buffer is written to "downloaded.jpg" in the program's folder, and the
// file is shown. Refusals and failures are reported by message boxes, which show with PicBusy
// already false; the picture shown before then stays. A fetch that loses the board's answers
// part-way writes no file; the boxes say what happened on the link and quote only what the
// board itself sent.
class PictureFetch
{
public:
    static const QString FileName;

    // `show` receives the picture to show: the file's, or the placeholder when the file holds
    // no picture. `bitmapRef` names the placeholder among the program's resources.
    PictureFetch(BoardLink &link, MessageSink &messages, const QString &programFolder,
                 const qint16 &bitmapRef, std::function<void(const QImage &)> show);

    // Over the SPI path: "C:04", the size with "C:02#", then the picture in 512-byte chunks.
    void DownLoadPicSPI();
    // The same over "C:12#" and "C:12 ", without "C:04".
    void DownLoadPicCmd12();
    // Over the UART path: the size with "C:15#", then one "C:15 " whose answer is the picture.
    void DownLoadPicUART();

    QString filePath() const;

    // The commands of one fetch and how its picture comes.
    struct Road;

private:
    void fetch(const Road &road);
    // Each returns why the picture could not be fetched, or nothing when it came whole.
    QString fetchChunks(const Road &road, qint32 length);
    QString fetchRaw(const Road &road);
    // Why the chunk just asked for cannot be placed, or nothing when its answer carries its
    // `carried` picture bytes. `drops` and `takenBefore` are the link's count of drops and
    // PicWritePos from before the request.
    QString chunkFailure(quint64 drops, qint64 takenBefore, qint32 carried) const;
    // Why the last request reached no board, or why its answer may be lost with the board that
    // went away during the wait; nothing when it went out and the board stayed.
    QString boardLost(quint64 drops) const;
    // The characters of the read that ended the last request's wait, as the board sent them.
    QString answerRead(qint64 takenBefore) const;
    void end(const QString &message);

    BoardLink &m_link;
    MessageSink &m_messages;
    QString m_folder;
    const qint16 &m_bitmapRef;
    std::function<void(const QImage &)> m_show;
};
