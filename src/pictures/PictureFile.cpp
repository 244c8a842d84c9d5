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

bool isRegular(const struct stat &status)
{
    return S_ISREG(status.st_mode);
}

// The file at `path` opened for reading when it is a regular file. A name that is no regular
// file is not opened at all: opening a device can change its state (a serial port's modem
// lines), and a FIFO would block open() until a writer comes. The name may be swapped between
// that look and the open, so the open does not wait and does not take a terminal for the
// program's own, and the descriptor is asked again what it is.
bool openRegularFile(const QString &path, QFile &file)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    if (::stat(name.constData(), &status) != 0 || !isRegular(status))
        return false;
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    if (::fstat(fd, &status) != 0 || !isRegular(status)) {
        ::close(fd);
        return false;
    }
    // Reads of the regular file wait for its data as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}

// Qt holds the picture it decodes to the allocation limit. A picture that comes in more than
// one scan is decoded from a buffer of all its blocks' coefficients, larger than the picture
// itself and at any size it is read at, which is held to that limit too.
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
    if (layout.tooManyScans() || overAllocationLimit(layout.coefficientBytes) || !file.seek(0))
        return {};
    // The format is told by the contents, as the file's name is not at hand.
    QImageReader reader(&file);
    PictureRead read;
    read.fullSize = reader.size();
    // Never larger than the file holds it: the box stretches a small picture itself.
    if (!shownSize.isEmpty() && read.fullSize.isValid()) {
        const QSize decoded = read.fullSize.boundedTo(shownSize);
        if (decoded != read.fullSize)
            reader.setScaledSize(decoded);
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
