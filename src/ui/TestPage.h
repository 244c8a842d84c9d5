#pragma once

#include <QObject>

class CommandButton;
class OutputTerminal;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class TerminalSink;
struct PageContext;

// The "Test" page: the terminal that shows every answer of the board, the command line, and
// the list of boot image files.
class TestPage : public QObject
{
    Q_OBJECT

public:
    // The pattern of the boot image files listed from the folder current at the start.
    static const QString BootFilePattern;

    TestPage(QGroupBox *frame, PageContext &context);
    ~TestPage() override;

    void CmdCommandLine_KeyPress(qint16 &KeyAscii);
    void Clear_Click();
    void fllstusbboot_Click();
    // Keeps Backspace, Enter and the digits; any other code becomes 0, in the caller's
    // variable too. Offered for text boxes that take numbers only.
    static qint16 DigitKeyFilter(qint16 &KeyAscii);

    TerminalSink &terminal();

    QPlainTextEdit *Outputwindow;
    CommandButton *Clear;
    QLineEdit *TxtDEBUG;
    QLineEdit *TxtSerialEntry;
    CommandButton *cmdDnldFirmware;
    CommandButton *cmdDnldBootLoader;
    QLabel *Label9;
    QLineEdit *tstProgState;
    QListWidget *fllstusbboot;
    CommandButton *cmdSelusbboot;
    QLineEdit *CmdCommandLine;

private:
    PageContext &m_context;
    OutputTerminal *m_terminal;
};
