/*
 * Starts the program. The string-table base is set before the window is built; a failed Form_Load
 * returns 1 without showing anything.
 */
#include "ExternFunct.h"

#include "MainWindow.h"

#include <resources/StringTable.h>

#include <QApplication>

int Main(UsbBackend *backend, MessageSink *messages)
{
    LangBase = 100;
    MainWindow window(backend, messages, QCoreApplication::applicationDirPath());
    if (!window.Form_Load())
        return 1;
    window.show();
    return QApplication::exec();
}
