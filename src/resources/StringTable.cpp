#include "StringTable.h"

qint16 LangBase = 0;

namespace {

struct StringRow
{
    int id;
    const char *text;
};

constexpr StringRow Strings[] = {
    {181, "USB OFF"},
    {182, "USB BUSY"},
    {183, "USB OK"},
    {205, "Wrong Enpoints setup"},
    {207, "USBIOCOM object is not registered. Use 'regsvr32 usbiocom.dll'."},
    {230, "No Trigger"},
    {232, "Emergency Button"},
    {233, "Meter Button"},
    {234, "Internal Alarm"},
    {238, "Unknown Trigger"},
};

struct PictureRow
{
    int id;
    const char *path;
};

constexpr PictureRow Pictures[] = {
    {101, ":/torvelevm/images/placeholder.png"},
    {109, ":/torvelevm/images/icon.png"},
};

} // namespace

QString LoadResString(int id)
{
    for (const StringRow &row : Strings) {
        if (row.id == id)
            return QString::fromLatin1(row.text);
    }
    return {};
}

QString ResourcePicturePath(int id)
{
    for (const PictureRow &row : Pictures) {
        if (row.id == id)
            return QString::fromLatin1(row.path);
    }
    return {};
}
