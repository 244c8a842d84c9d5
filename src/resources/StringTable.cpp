/*
 * Holds the program's texts and picture paths as fixed id tables.
 */
#include "StringTable.h"

qint16 LangBase = 0;

namespace {

struct Row
{
    int id;
    const char *text;
};

// LangBase plus an offset selects a row. Main sets LangBase to 100, so offset 130 reads id 230.
constexpr Row Strings[] = {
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

constexpr Row Pictures[] = {
    {101, ":/torvelevm/images/placeholder.png"},
    {109, ":/torvelevm/images/icon.png"},
};

// A linear search in which the first row with the id wins. An id in no row gives an empty QString,
// which callers receive as "not found".
template<std::size_t N>
QString lookUp(const Row (&table)[N], int id)
{
    for (const Row &row : table) {
        if (row.id == id)
            return QString::fromLatin1(row.text);
    }
    return {};
}

} // namespace

QString LoadResString(int id)
{
    return lookUp(Strings, id);
}

QString ResourcePicturePath(int id)
{
    return lookUp(Pictures, id);
}
