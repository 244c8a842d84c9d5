#pragma once

#include <QString>
#include <QtGlobal>

// Every operation of the USB access component reports a 32-bit status; 0 is success.
using UsbStatus = qint32;

constexpr UsbStatus usbStatus(quint32 code)
{
    return static_cast<UsbStatus>(code);
}

inline constexpr UsbStatus StatusSuccess = 0;
// Only end loops: no finished read is left, no write buffer is free.
inline constexpr UsbStatus StatusReadQueueEmpty = usbStatus(0xE000A005u);
inline constexpr UsbStatus StatusWritePoolFull = usbStatus(0xE000A009u);

// Errors of the component's own.
inline constexpr UsbStatus StatusNoSuchDevice = usbStatus(0xE000A101u);
inline constexpr UsbStatus StatusNotAttached = usbStatus(0xE000A102u);
inline constexpr UsbStatus StatusDeviceRemoved = usbStatus(0xE000A103u);
inline constexpr UsbStatus StatusNoSuchEndpoint = usbStatus(0xE000A104u);
inline constexpr UsbStatus StatusNotBound = usbStatus(0xE000A105u);
inline constexpr UsbStatus StatusWrongDirection = usbStatus(0xE000A106u);
inline constexpr UsbStatus StatusNotReading = usbStatus(0xE000A107u);
inline constexpr UsbStatus StatusNotWriting = usbStatus(0xE000A108u);
inline constexpr UsbStatus StatusBufferTooLarge = usbStatus(0xE000A109u);
inline constexpr UsbStatus StatusNoWriteResult = usbStatus(0xE000A10Au);
inline constexpr UsbStatus StatusInvalidParameter = usbStatus(0xE000A10Bu);
inline constexpr UsbStatus StatusTransferFailed = usbStatus(0xE000A10Cu);
inline constexpr UsbStatus StatusTransferStalled = usbStatus(0xE000A10Du);
inline constexpr UsbStatus StatusTransferTimedOut = usbStatus(0xE000A10Eu);
inline constexpr UsbStatus StatusTransferCancelled = usbStatus(0xE000A10Fu);
inline constexpr UsbStatus StatusTransferOverflow = usbStatus(0xE000A110u);
inline constexpr UsbStatus StatusTooManyErrors = usbStatus(0xE000A111u);
inline constexpr UsbStatus StatusAccessDenied = usbStatus(0xE000A112u);
inline constexpr UsbStatus StatusBusy = usbStatus(0xE000A113u);
inline constexpr UsbStatus StatusNotSupported = usbStatus(0xE000A114u);
inline constexpr UsbStatus StatusOutOfMemory = usbStatus(0xE000A115u);
inline constexpr UsbStatus StatusInternalError = usbStatus(0xE000A116u);

// A readable text for any status, known or not.
QString usbStatusText(UsbStatus status);
