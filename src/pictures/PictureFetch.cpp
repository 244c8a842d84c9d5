#include "PictureFetch.h"

#include "PicSizeReply.h"
#include "PictureFile.h"

#include <link/BoardLink.h>
#include <link/LinkSeams.h>
#include <link/VisibleText.h>

#include <QDir>
#include <QFile>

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
        const QString answer = m_link.DownLoadCommand(request);
        // Told by how the command ended, not by its text: picture bytes may spell "FAIL".
        const bool answered = m_link.lastCommandEnd() == BoardLink::CommandEnd::Answered;
        if (!answered || m_link.lastReadCount() < PictureOffset + carried(remaining))
            return QStringLiteral("The picture could not be fetched: chunk %1 of %2 %3. The board "
                                  "answered %4.")
                .arg(chunk)
                .arg(requests)
                .arg(answered ? QStringLiteral("was too short") : QStringLiteral("failed"))
                .arg(quotedAnswer(answer));
        place(picture, (chunk - 1) * PicChunkSize, remaining, m_link.rxBuffer());
    }
    m_link.placePicture(picture);
    return {};
}

QString PictureFetch::fetchRaw(const Road &road)
{
    const QString request = QString::fromLatin1(road.pictureCommand);
    const quint64 drops = m_link.linkDrops();
    const QString answer = m_link.DownLoadCommand(request);
    // A plain time-out keeps what came; a board that went away in the wait, even for a moment,
    // may have left only part of the picture.
    if (m_link.lastCommandEnd() != BoardLink::CommandEnd::NoUsb && m_link.linkDrops() == drops)
        return {};
    return QStringLiteral("The picture could not be fetched: the board went away during \"%1\". "
                          "The board answered %2.")
        .arg(request, quotedAnswer(answer));
}
