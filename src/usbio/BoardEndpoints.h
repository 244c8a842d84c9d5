#pragma once

#include <QtGlobal>

// The evaluation board's USB endpoints (bit 7 set: IN). The command endpoint is 0x02, or
// 0x01 on boards without it, answered on 0x82 or 0x81; 0x04 and 0x84 carry file data; a
// board that offers 0x06 is in download mode.
namespace BoardEndpoints {
inline constexpr quint8 Command = 0x02;
inline constexpr quint8 AlternateCommand = 0x01;
inline constexpr quint8 Answer = 0x82;
inline constexpr quint8 AlternateAnswer = 0x81;
inline constexpr quint8 DataOut = 0x04;
inline constexpr quint8 DataIn = 0x84;
inline constexpr quint8 Download = 0x06;
} // namespace BoardEndpoints
