#include "PictureFetch.h"

#include "PicSizeReply.h"
#include "PictureFile.h"

#include <link/BoardLink.h>
#include <link/LinkSeams.h>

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

    if (road.raw)
        m_link.DownLoadCommand(QString::fromLatin1(road.pictureCommand));
    else
        fetchChunks(road, verdict.length);

    if (m_link.abandoned()) {
        file.close();
        if (!existed)
            file.remove();
        return end({});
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

void PictureFetch::fetchChunks(const Road &road, qint32 length)
{
    // The picture is assembled apart and laid into PicBuffer at the end: the answer receiver
    // copies every raw answer into PicBuffer too, and after a chunk whose answer was short or
    // missing those copies would land on picture bytes already placed.
    QByteArray picture(length, '\0');
    const QString request = QString::fromLatin1(road.pictureCommand);
    qint32 remaining = length;
    for (qint32 offset = 0; offset <= length && !m_link.abandoned();
         offset += PicChunkReply::PicChunkSize, remaining -= PicChunkReply::PicChunkSize) {
        m_link.DownLoadCommand(request);
        PicChunkReply::place(picture, offset, remaining, m_link.rxBuffer());
    }
    m_link.placePicture(picture);
}
