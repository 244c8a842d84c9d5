#include "PictureFetch.h"

#include "PicSizeReply.h"
#include "PictureFile.h"

#include <link/Ansi.h>
#include <link/BoardLink.h>
#include <link/LinkSeams.h>
#include <link/VisibleText.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

// The commands of one fetch. The chunked fetches read the picture's length and ask for it in
// chunks; the raw fetch asks once and takes what comes as the picture.
struct PictureFetch::Road
{
    const char *capture;
    const char *sizeCommand;
    const char *pictureCommand;
    bool raw;
};

namespace {

constexpr PictureFetch::Road SpiRoad{"C:04", "C:02#", "C:02 ", false};
constexpr PictureFetch::Road Cmd12Road{nullptr, "C:12#", "C:12 ", false};
constexpr PictureFetch::Road UartRoad{nullptr, "C:15#", "C:15 ", true};

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

const QString PictureFetch::FileName = QStringLiteral("downloaded.jpg");

PictureFetch::PictureFetch(BoardLink &link, MessageSink &messages, const QString &programFolder,
                           const qint16 &bitmapRef, std::function<void(const QImage &)> show)
    : m_link(link)
    , m_messages(messages)
    , m_folder(programFolder)
    , m_bitmapRef(bitmapRef)
    , m_show(std::move(show))
{}

void PictureFetch::DownLoadPicSPI()
{
    fetch(SpiRoad);
}

void PictureFetch::DownLoadPicCmd12()
{
    fetch(Cmd12Road);
}

void PictureFetch::DownLoadPicUART()
{
    fetch(UartRoad);
}

QString PictureFetch::filePath() const
{
    return m_folder + u'/' + FileName;
}

void PictureFetch::end(const QString &message)
{
    m_link.setPicBusy(false);
    // A window that closes during the fetch shows nothing more.
    if (!message.isEmpty() && !m_link.abandoned())
        m_messages.showMessage(message);
}

void PictureFetch::fetch(const Road &road)
{
    m_link.restartPicture();
    m_link.setPicBusy(true);
    if (road.capture)
        m_link.DownLoadCommand(QString::fromLatin1(road.capture));

    std::error_code folderError;
    std::filesystem::create_directories(QFile::encodeName(m_folder).toStdString(), folderError);
    if (folderError)
        return end(QStringLiteral("Cannot create the folder \"%1\": %2")
                       .arg(shown(m_folder), QString::fromLocal8Bit(folderError.message())));
    const QString path = filePath();

    const QString sizeAnswer = m_link.DownLoadCommand(QString::fromLatin1(road.sizeCommand));
    // The raw answer is copied into PicBuffer from its start, over the size answer's copy.
    if (road.raw)
        m_link.rewindPicture();
    if (m_link.abandoned())
        return end({});
    const PicSizeReply::Verdict verdict
        = PicSizeReply::test(sizeAnswer, road.raw ? PicSizeReply::LengthUse::NotNeeded
                                                  : PicSizeReply::LengthUse::Needed);
    if (verdict.refused())
        return end(verdict.refusal);

    // Opened without truncation: a longer earlier file keeps its bytes beyond the buffer's.
    const bool existed = QFile::exists(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return end(QStringLiteral("Cannot open \"%1\": %2").arg(shown(path), file.errorString()));

    // A fetch that writes nothing leaves an earlier file as it was and no file of its own.
    const auto writeNothing = [&file, existed] {
        file.close();
        if (!existed)
            file.remove();
    };
    const QString failure = road.raw ? fetchRaw(road) : fetchChunks(road, verdict.length);
    if (m_link.abandoned()) {
        writeNothing();
        return end({});
    }
    if (!failure.isEmpty()) {
        writeNothing();
        return end(failure);
    }
    // Raw reads that did not fit into PicBuffer were dropped by the answer receiver.
    const qint64 cut = road.raw ? m_link.picBytesDropped() : 0;

    const QByteArray &buffer = m_link.picBuffer();
    if (file.write(buffer) != buffer.size() || !file.flush())
        return end(QStringLiteral("Cannot write \"%1\": %2").arg(shown(path), file.errorString()));
    file.close();
    if (file.error() != QFileDevice::NoError)
        return end(QStringLiteral("Cannot close \"%1\": %2").arg(shown(path), file.errorString()));

    m_show(loadPictureOrPlaceholder(path, m_bitmapRef));
    end(cut > 0 ? QStringLiteral("The picture was cut: it did not fit into %1 bytes, and its "
                                 "last %2 bytes were left out.")
                      .arg(buffer.size())
                      .arg(cut)
                : QString());
}

QString PictureFetch::fetchChunks(const Road &road, qint32 length)
{
    using namespace PicChunkReply;
    // The picture is assembled apart and laid into PicBuffer once it is whole, over the raw
    // copies of the answers that the answer receiver makes there too.
    QByteArray picture(length, '\0');
    const QString request = QString::fromLatin1(road.pictureCommand);
    const qint32 requests = length / PicChunkSize + 1;
    qint32 remaining = length;
    for (qint32 chunk = 1; chunk <= requests && !m_link.abandoned();
         ++chunk, remaining -= PicChunkSize) {
        const quint64 drops = m_link.linkDrops();
        const qint64 takenBefore = m_link.picWritePos();
        m_link.DownLoadCommand(request);
        // The last request of a length that 512 divides carries no picture byte; the board
        // still gets it, but the picture is whole whatever becomes of it.
        if (carried(remaining) == 0)
            break;
        const QString failure = chunkFailure(drops, takenBefore, carried(remaining));
        if (!failure.isEmpty())
            return QStringLiteral("The picture could not be fetched: chunk %1 of %2 %3.")
                .arg(chunk)
                .arg(requests)
                .arg(failure);
        place(picture, (chunk - 1) * PicChunkSize, remaining, m_link.rxBuffer());
    }
    m_link.placePicture(picture);
    return {};
}

QString PictureFetch::chunkFailure(quint64 drops, qint64 takenBefore, qint32 carried) const
{
    // Told by how the command ended, not by its text: picture bytes may spell "FAIL", and the
    // link's own texts are no answer of the board.
    switch (m_link.lastCommandEnd()) {
    case BoardLink::CommandEnd::Answered: {
        const qint32 needed = PicChunkReply::PictureOffset + carried;
        if (m_link.lastReadCount() >= needed)
            return {};
        return QStringLiteral("was too short: the board answered with %1 bytes where %2 were "
                              "needed, %3")
            .arg(m_link.lastReadCount())
            .arg(needed)
            .arg(quotedAnswer(answerRead(takenBefore)));
    }
    case BoardLink::CommandEnd::NoHeader:
        return QStringLiteral("failed: the board answered %1 without the header \"%2\"")
            .arg(quotedAnswer(answerRead(takenBefore)),
                 QString::fromLatin1(BoardLink::ReplyHeader));
    case BoardLink::CommandEnd::TimedOut:
    case BoardLink::CommandEnd::NoUsb:
    case BoardLink::CommandEnd::Refused:
        break;
    }
    if (const QString lost = boardLost(drops); !lost.isEmpty())
        return QStringLiteral("failed: ") + lost;
    return QStringLiteral("failed: no answer came within %1 s")
        .arg(QString::number(std::chrono::duration<double>(m_link.replyTimeout()).count()));
}

QString PictureFetch::boardLost(quint64 drops) const
{
    switch (m_link.lastCommandEnd()) {
    case BoardLink::CommandEnd::NoUsb:
        return m_link.usbOk() ? QStringLiteral("the request could not be sent to the board")
                              : QStringLiteral("the board is not attached");
    case BoardLink::CommandEnd::Refused:
        // A fetch's requests always fit a command block, and a closing window ends the fetch
        // without a box, so only a command that waits can keep one back.
        return QStringLiteral(
            "the request was not sent, as another command was still waiting for its answer");
    case BoardLink::CommandEnd::Answered:
    case BoardLink::CommandEnd::NoHeader:
    case BoardLink::CommandEnd::TimedOut:
        break;
    }
    if (m_link.linkDrops() == drops)
        return {};
    return m_link.usbOk() ? QStringLiteral("the board went away and came back while the fetch "
                                           "waited for the answer")
                          : QStringLiteral("the board went away while the fetch waited for the "
                                           "answer");
}

QString PictureFetch::answerRead(qint64 takenBefore) const
{
    // RxBuffer holds the last read taken; LastReadCount may be older than this command when
    // its wait took no read.
    const qint64 count
        = std::min<qint64>(m_link.lastReadCount(), m_link.picWritePos() - takenBefore);
    return ansiToText(QByteArrayView(m_link.rxBuffer())
                          .first(std::clamp<qint64>(count, 0, m_link.rxBuffer().size())));
}

QString PictureFetch::fetchRaw(const Road &road)
{
    const QString request = QString::fromLatin1(road.pictureCommand);
    const quint64 drops = m_link.linkDrops();
    m_link.DownLoadCommand(request);
    // A plain time-out keeps what came; a board that went away in the wait, even for a moment,
    // may have left only part of the picture.
    const QString lost = boardLost(drops);
    if (lost.isEmpty())
        return {};
    return QStringLiteral("The picture could not be fetched: the request \"%1\" failed: %2.")
        .arg(request, lost);
}
