#pragma once

#include <array>

// One chip id as the board answers "C:20", with the chip type and revision it stands for.
struct ChipIdRow
{
    const char *id;
    const char *chipType;
    const char *revision;
};

// Tested in this order. The rows hold the ids as the chips report them, the irregular ones
// included (0C in row 5, 43 and 44 in rows 9 and 10, the type of row 14).
inline constexpr std::array<ChipIdRow, 15> ChipIdTable = {{
    {"270B0A40", "AT91SAM7S512", "Rev A/B"},
    {"270B0940", "AT91SAM7S256", "Rev A"},
    {"270B0941", "AT91SAM7S256", "Rev B"},
    {"270B0942", "AT91SAM7S256", "Rev C"},
    {"270C0740", "AT91SAM7S128", "Rev A"},
    {"270A0741", "AT91SAM7S128", "Rev B"},
    {"270A0742", "AT91SAM7S128", "Rev C"},
    {"27090540", "AT91SAM7S64", "Rev A"},
    {"27090543", "AT91SAM7S64", "Rev B"},
    {"27090544", "AT91SAM7S64", "Rev C"},
    {"27080342", "AT91SAM7S321", "Rev A"},
    {"27080340", "AT91SAM7S32", "Rev A"},
    {"27080341", "AT91SAM7S32", "Rev B"},
    {"27050241", "AT9SAM7S161", "Rev A"},
    {"27050240", "AT91SAM7S16", "Rev A"},
}};

// What the boxes show for an id that is in no row.
inline constexpr const char *UnknownChipType = "UNKNOWN";
inline constexpr const char *UnknownRevision = "Rev X";
