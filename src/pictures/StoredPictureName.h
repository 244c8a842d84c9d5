#pragma once

#include <QString>
#include <QStringView>

// The fields that a stored picture's file name carries at fixed character positions. Nothing
// is tested: a field shows the characters standing at its positions, as many as the name has.
struct StoredPictureName
{
    QString serialNumber;
    QString pictureNumber;
    // "day/month/year" and "hour:minute:second".
    QString date;
    QString time;
    // The trigger's digit read as a number; anything but a digit reads as 0.
    qint16 triggerCode = 0;
    QString taxiNumber;
    QString userText;

    // `name` is the file's name alone, without its folder, extension included.
    static StoredPictureName fromFileName(QStringView name);
};

// The text of a trigger code; texts that may be translated come from the string table, looked
// up at each call.
QString TriggerType(qint16 Trig);
