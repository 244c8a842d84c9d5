#include "PictureFile.h"

#include <resources/StringTable.h>
#include <sys/stat.h>

#include <QFile>
#include <QImageReader>
#include <QList>

#include <algorithm>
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

int readByte(QIODevice &file)
{
    char c;
    return file.getChar(&c) ? uchar(c) : -1;
}

int readWord(QIODevice &file)
{
    const int high = readByte(file);
    const int low = readByte(file);
    return high < 0 || low < 0 ? -1 : high << 8 | low;
}

// Reads a JPEG's markers up to its frame header and returns the frame's marker; -1 for any
// other file, or when the scan or the end comes first.
int readUpToFrame(QIODevice &file)
{
    if (readByte(file) != 0xFF || readByte(file) != 0xD8)
        return -1;
    for (;;) {
        // Bytes between segments are passed over, as the decoder does.
        int marker = readByte(file);
        while (marker >= 0 && marker != 0xFF)
            marker = readByte(file);
        while (marker == 0xFF)
            marker = readByte(file);
        if (marker < 0 || marker == 0xD9 || marker == 0xDA)
            return -1;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length follows
        const int length = readWord(file);
        if (length < 2)
            return -1;
        // Huffman tables, arithmetic conditioning and JPG share the frame markers' range.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker;
        if (file.skip(length - 2) != length - 2)
            return -1;
    }
}

// Bytes that the decoder holds for a progressive JPEG whatever size it is read at: every block
// of the whole picture, 64 coefficients of two bytes each, the blocks of each component rounded
// up to whole units of its sampling. 0 for any other file.
qint64 progressiveCoefficientBytes(QIODevice &file)
{
    const int marker = readUpToFrame(file);
    if (marker != 0xC2 && marker != 0xC6 && marker != 0xCA && marker != 0xCE)
        return 0;
    readByte(file); // sample precision
    const qint64 height = readWord(file);
    const qint64 width = readWord(file);
    const int count = readByte(file);
    if (height <= 0 || width <= 0 || count <= 0)
        return 0;
    struct Sampling
    {
        int h;
        int v;
    };
    QList<Sampling> components;
    int hMax = 1;
    int vMax = 1;
    for (int c = 0; c < count; ++c) {
        readByte(file); // component id
        const int factors = readByte(file);
        readByte(file); // quantisation table
        const Sampling s{(factors >> 4) & 0xF, factors & 0xF};
        if (factors < 0 || s.h == 0 || s.v == 0)
            return 0;
        components.append(s);
        hMax = std::max(hMax, s.h);
        vMax = std::max(vMax, s.v);
    }
    const auto blocks = [](qint64 pixels, int factor, int max) {
        const qint64 inBlocks = (pixels * factor + max * 8 - 1) / (max * 8);
        return (inBlocks + factor - 1) / factor * factor;
    };
    qint64 total = 0;
    for (const Sampling &s : std::as_const(components))
        total += blocks(width, s.h, hMax) * blocks(height, s.v, vMax);
    return total * 64 * 2;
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
    const qint64 decoderBytes = progressiveCoefficientBytes(file);
    if (!file.seek(0))
        return {};
    // The format is told by the contents, as the file's name is not at hand.
    QImageReader reader(&file);
    PictureRead read;
    read.fullSize = reader.size();
    // Never larger than the file holds it: the box stretches a small picture itself.
    if (!shownSize.isEmpty() && read.fullSize.isValid()) {
        const QSize decoded = read.fullSize.boundedTo(shownSize);
        if (decoded != read.fullSize) {
            if (overAllocationLimit(decoderBytes))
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
