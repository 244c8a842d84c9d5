/*
 * Turns a status code into readable text. It searches a fixed table of the component's codes, and
 * any code not in the table is formatted as eight uppercase hex digits.
 */
#include "UsbStatus.h"

namespace {

struct StatusEntry
{
    UsbStatus status;
    const char *text;
};

// Searched linearly, so order matters only if a code appeared twice; the first entry wins.
constexpr StatusEntry StatusTexts[] = {
    {StatusSuccess, "The operation completed successfully."},
    {StatusReadQueueEmpty, "No finished read is waiting to be taken."},
    {StatusWritePoolFull, "No write buffer is free."},
    {StatusNoSuchDevice, "No device of the requested class is attached at that number."},
    {StatusNotAttached, "The object is not attached to a device."},
    {StatusDeviceRemoved, "The device has been removed."},
    {StatusNoSuchEndpoint, "The device has no endpoint with that address."},
    {StatusNotBound, "The object is not bound to an endpoint."},
    {StatusWrongDirection, "The endpoint does not transfer in that direction."},
    {StatusNotReading, "Reading has not been started on this pipe."},
    {StatusNotWriting, "Writing has not been started on this pipe."},
    {StatusBufferTooLarge, "The data is larger than the pipe's buffer size."},
    {StatusNoWriteResult, "No write result is waiting to be taken."},
    {StatusInvalidParameter, "A parameter is not valid."},
    {StatusTransferFailed, "The transfer failed."},
    {StatusTransferStalled, "The endpoint stalled the transfer."},
    {StatusTransferTimedOut, "The transfer timed out."},
    {StatusTransferCancelled, "The transfer was cancelled."},
    {StatusTransferOverflow, "The device sent more data than was requested."},
    {StatusTooManyErrors, "The pipe stopped after too many errors."},
    {StatusAccessDenied, "Access to the device was denied."},
    {StatusBusy, "The device or interface is in use."},
    {StatusNotSupported, "The operation is not supported."},
    {StatusOutOfMemory, "Not enough memory for the operation."},
    {StatusInternalError, "An internal error occurred in the USB access component."},
};

} // namespace

QString usbStatusText(UsbStatus status)
{
    for (const StatusEntry &entry : StatusTexts) {
        if (entry.status == status)
            return QString::fromLatin1(entry.text);
    }
    // The cast to unsigned keeps codes with the top bit set from printing with a minus sign. A
    // status of 31 gives "Unknown USB status 0x0000001F.".
    const QString code = QString::number(static_cast<quint32>(status), 16).toUpper();
    return QStringLiteral("Unknown USB status 0x%1.").arg(code.rightJustified(8, QLatin1Char('0')));
}
