#pragma once

#include <QString>

#include <array>

// The picture sizes and baud rates the board can be set to, and the commands that set them.
namespace CaptureSettings {

struct PicSize
{
    const char *caption;
    // The character that follows "C:03" in the command.
    char code;
};

// In option order, which is not size order; the code follows the option, not the size.
inline constexpr std::array<PicSize, 11> PicSizeTable{{
    {"80x60", '1'},
    {"88x72", '2'},
    {"160x120", '3'},
    {"176x144", '4'},
    {"320x240", '5'},
    {"352x288", '6'},
    {"640x480", '7'},
    {"80x64", '8'},
    {"128x96", '9'},
    {"128x128", 'A'},
    {"160x128", 'B'},
}};

// The baud list's items; the command carries an item's index, not its rate.
inline constexpr std::array<const char *, 8> BaudRates{
    "7200", "14400", "28800", "57600", "115200", "230400", "460800", "921600",
};

inline constexpr char SpiResetCommand[] = "C:05";

// "C:03" and the size code of option `index` (0 to 10).
QString picSizeCommand(int index);
// "C:10", a blank and the list index of the baud item.
QString baudCommand(int index);

} // namespace CaptureSettings
