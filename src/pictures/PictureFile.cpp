#include "PictureFile.h"

#include <resources/StringTable.h>

QImage placeholderPicture(qint16 bitmapRef)
{
    return QImage(ResourcePicturePath(bitmapRef));
}

QImage loadPictureOrPlaceholder(const QString &path, qint16 bitmapRef)
{
    const QImage picture(path);
    return picture.isNull() ? placeholderPicture(bitmapRef) : picture;
}
