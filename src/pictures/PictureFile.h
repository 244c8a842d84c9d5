#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The placeholder bitmap of the program's resources, `bitmapRef` being its resource id.
QImage placeholderPicture(qint16 bitmapRef);

// A picture read from a file.
struct PictureRead
{
    // Null when the file is missing, unreadable, no regular file or no picture. A JPEG file of
    // more scans than any picture needs counts as none, and so does one whose decoding would
    // buffer more than Qt's allocation limit (see JpegLayout).
    QImage image;
    // The size the file holds the picture at; `image` may be smaller.
    QSize fullSize;
};

// Reads the picture in the file at `path`, never blocking on what kind of file it is: only a
// regular file is opened. With a non-empty `shownSize` the picture is decoded no larger than
// that in either dimension, for a box that stretches it to that size anyway: a picture too
// large to decode whole still shows, and only the pixels shown are produced. Bytes after the
// end of the picture's own data do not matter.
PictureRead readPicture(const QString &path, QSize shownSize = {});

// The picture in the file at `path` at its own size; the placeholder when readPicture finds
// none.
QImage loadPictureOrPlaceholder(const QString &path, qint16 bitmapRef);
