#include "PictureFile.h"

#include "JpegLayout.h"

#include <resources/StringTable.h>
#include <sys/stat.h>

#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The file at `path` opened for reading when it is a regular file. Opening without waiting and
// asking the descriptor what it is leaves no gap for the name to be swapped in between: a FIFO
// would otherwise block open() until a writer comes, and a device could block the read.
bool openRegularFile(const QString &path, QFile &file)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    // Reads of the regular file wait for its data as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}

// A scaled read passes Qt's check of the picture's full size against the allocation limit,
// and rightly for a baseline JPEG, which is decoded a few rows at a time. A progressive one is
// decoded from a buffer of the whole picture, which is held to that limit in its stead.
bool overAllocationLimit(qint64 decoderBytes)
{
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    return limit > 0 && decoderBytes > limit;
}

} // namespace

QImage placeholderPicture(qint16 bitmapRef)
{
    return QImage(ResourcePicturePath(bitmapRef));
}

PictureRead readPicture(const QString &path, QSize shownSize)
{
    QFile file;
    if (!openRegularFile(path, file))
        return {};
    const JpegLayout layout = readJpegLayout(file);
    if (layout.tooManyScans() || !file.seek(0))
        return {};
    // The format is told by the contents, as the file's name is not at hand.
    QImageReader reader(&file);
    PictureRead read;
    read.fullSize = reader.size();
    // Never larger than the file holds it: the box stretches a small picture itself.
    if (!shownSize.isEmpty() && read.fullSize.isValid()) {
        const QSize decoded = read.fullSize.boundedTo(shownSize);
        if (decoded != read.fullSize) {
            if (overAllocationLimit(layout.coefficientBytes))
                return {};
            reader.setScaledSize(decoded);
        }
    }
    read.image = reader.read();
    if (read.image.isNull())
        return {};
    if (!read.fullSize.isValid())
        read.fullSize = read.image.size();
    return read;
}

QImage loadPictureOrPlaceholder(const QString &path, qint16 bitmapRef)
{
    const QImage picture = readPicture(path).image;
    return picture.isNull() ? placeholderPicture(bitmapRef) : picture;
}
