#pragma once

#include <QImage>
#include <QString>

// The placeholder bitmap of the program's resources, `bitmapRef` being its resource id.
QImage placeholderPicture(qint16 bitmapRef);

// The picture in the file at `path`; the placeholder when the file is missing, unreadable, no
// regular file or no picture. Never blocks on what kind of file it is. Bytes after the end of
// the picture's own data do not matter.
QImage loadPictureOrPlaceholder(const QString &path, qint16 bitmapRef);
