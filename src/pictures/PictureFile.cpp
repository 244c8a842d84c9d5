#include "PictureFile.h"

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

} // namespace

QImage placeholderPicture(qint16 bitmapRef)
{
    return QImage(ResourcePicturePath(bitmapRef));
}

QImage loadPictureOrPlaceholder(const QString &path, qint16 bitmapRef)
{
    QFile file;
    if (!openRegularFile(path, file))
        return placeholderPicture(bitmapRef);
    // The format is told by the contents, as the file's name is not at hand.
    const QImage picture = QImageReader(&file).read();
    return picture.isNull() ? placeholderPicture(bitmapRef) : picture;
}
