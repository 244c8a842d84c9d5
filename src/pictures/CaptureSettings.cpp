/*
 * Builds board commands from a picture size option or a baud list index.
 */
#include "CaptureSettings.h"

namespace CaptureSettings {

QString picSizeCommand(int index)
{
    // Option 9 gives "C:03A"; at() throws for an index past 10.
    return QStringLiteral("C:03") + QLatin1Char(PicSizeTable.at(index).code);
}

QString baudCommand(int index)
{
    return QStringLiteral("C:10 ") + QString::number(index);
}

} // namespace CaptureSettings
