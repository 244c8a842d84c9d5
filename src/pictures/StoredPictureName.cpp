/*
 * Splits a stored picture's file name into display fields by fixed 1-based character positions,
 * and turns a trigger code into its text. The text comes from a fixed text or from the string
 * table at LangBase plus an offset.
 */
#include "StoredPictureName.h"

#include <resources/StringTable.h>

#include <array>

namespace {

// The characters at 1-based positions first to last, as far as the name reaches.
QString characters(QStringView name, qsizetype first, qsizetype last)
{
    // QStringView::mid clamps to the name's end, so a short name gives a shorter or empty field,
    // never an error. Example: for a 20-character name, positions 19 to 22 give only characters 19
    // and 20.
    return name.mid(first - 1, last - first + 1).toString();
}

constexpr int StringNoTrigger = 130;
constexpr int StringUnknownTrigger = 138;

// Per trigger code: a string-table offset, or 0 and a fixed text.
struct TriggerRow
{
    int stringOffset;
    const char *fixedText;
};

// Indexed by trigger code 0 to 9.
constexpr std::array<TriggerRow, 10> Triggers{{
    {StringNoTrigger, nullptr},
    {0, "Door Open"},
    {132, nullptr},
    {133, nullptr},
    {134, nullptr},
    {0, "Multi-USB"},
    {0, "Door Close"},
    {0, "Serial"},
    {0, "Toplight ON"},
    {0, "Toplight OFF"},
}};

} // namespace

StoredPictureName StoredPictureName::fromFileName(QStringView name)
{
    StoredPictureName fields;
    fields.serialNumber = characters(name, 1, 8);
    fields.pictureNumber = characters(name, 10, 17);
    // The parts are reordered to day/month/year. The separators are added even when the parts are
    // empty, so a name shorter than 19 characters gives "//".
    fields.date = characters(name, 25, 26) + u'/' + characters(name, 23, 24) + u'/'
                  + characters(name, 19, 22);
    fields.time = characters(name, 28, 29) + u':' + characters(name, 30, 31) + u':'
                  + characters(name, 32, 33);
    const QString trigger = characters(name, 37, 37);
    // Only one character is read, so a code is always 0 to 9.
    if (!trigger.isEmpty() && trigger.at(0) >= u'0' && trigger.at(0) <= u'9')
        fields.triggerCode = static_cast<qint16>(trigger.at(0).unicode() - u'0');
    fields.taxiNumber = characters(name, 43, 62);
    fields.userText = characters(name, 64, 83);
    return fields;
}

QString TriggerType(qint16 Trig)
{
    // Codes outside 0 to 9 all share the unknown-trigger text.
    if (Trig < 0 || Trig >= static_cast<qint16>(Triggers.size()))
        return LoadResString(LangBase + StringUnknownTrigger);
    const TriggerRow &row = Triggers[Trig];
    // With LangBase at 100, as Main sets it, code 0 looks up id 230 and code 2 looks up id 232.
    return row.fixedText ? QString::fromLatin1(row.fixedText)
                         : LoadResString(LangBase + row.stringOffset);
}
