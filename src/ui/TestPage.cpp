/*
 * Builds the "Test" page's widgets on the given frame and connects them. For the page's lifetime,
 * the output window's terminal is the board link's terminal: the constructor hands it over and the
 * destructor takes it back. The command line sends on Enter only after three checks in order: the
 * prefix, the link's endpoint state, and BoardLink::whyNotSendable. A passing text is queued on
 * the action queue rather than sent at once. The boot file list is read once, and choosing an item
 * turns the select button green.
 */
#include "TestPage.h"

#include "CommandButton.h"
#include "KeyPressFilter.h"
#include "Look.h"
#include "OutputTerminal.h"
#include "PageContext.h"
#include "Twips.h"

#include <link/ActionQueue.h>
#include <link/BoardLink.h>
#include <resources/StringTable.h>

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace {

// Offset added to LangBase to pick the string-table entry shown when the link's endpoint check
// does not report 1.
constexpr int StringWrongEndpoints = 105;
const QString CommandPrefix = QStringLiteral("C:");

// Creates a line edit owned by the frame, so Qt deletes it with the frame. Its object name also
// serves as its accessible name.
QLineEdit *addTextBox(QWidget *frame, const char *name, const QString &text, const QRect &place,
                      const QFont &font)
{
    auto *box = new QLineEdit(text, frame);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(box->objectName());
    box->setGeometry(place);
    box->setFont(font);
    return box;
}

} // namespace

const QString TestPage::BootFilePattern = QStringLiteral("usb_boot_*.bin");

TestPage::TestPage(QGroupBox *frame, PageContext &context)
    : m_context(context)
{
    Outputwindow = new QPlainTextEdit(frame);
    Outputwindow->setObjectName(QStringLiteral("Outputwindow"));
    Outputwindow->setAccessibleName(Outputwindow->objectName());
    // Twips are rounded to the nearest pixel at 15 per pixel. For example, 240 and 360 give 16 and
    // 24, and 5055 gives (5055 + 7) / 15 = 337.
    Outputwindow->setGeometry(twipsRect(240, 360, 5055, 5055));
    Outputwindow->setFont(Look::font(Look::Terminal, 6, true));
    Outputwindow->setLineWrapMode(QPlainTextEdit::NoWrap);
    Outputwindow->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Outputwindow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The board's answers are no edits of the user's to take back.
    Outputwindow->setUndoRedoEnabled(false);
    // The link writes every answer of the board through this terminal. The destructor sets it back
    // to nullptr, so the link is not left holding this page's terminal.
    m_terminal = new OutputTerminal(Outputwindow);
    m_context.link.setTerminal(m_terminal);

    Clear = CommandButton::add(frame, "Clear", QStringLiteral("Clear Output Window"),
                               twipsRect(5400, 360, 1215, 495));
    connect(Clear, &QPushButton::clicked, this, &TestPage::Clear_Click);

    TxtDEBUG = addTextBox(frame, "TxtDEBUG", QString(), twipsRect(7800, 720, 2415, 420),
                          Look::font(Look::SansSerif, 12));
    TxtSerialEntry
        = addTextBox(frame, "TxtSerialEntry", QStringLiteral("31000000"),
                     twipsRect(7800, 1560, 1455, 420), Look::font(Look::SansSerif, 13.5, true));
    cmdDnldFirmware = CommandButton::add(frame, "cmdDnldFirmware", QStringLiteral("FIRMWARE"),
                                         twipsRect(7800, 5040, 1095, 255));
    cmdDnldBootLoader = CommandButton::add(frame, "cmdDnldBootLoader", QStringLiteral("LOADER"),
                                           twipsRect(7800, 5400, 1095, 255));

    Label9 = new QLabel(QStringLiteral("File list of all usb_boot_xx.bin files available"), frame);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->setGeometry(twipsRect(240, 5640, 3735, 375));
    Label9->setFont(Look::defaultFont());
    Label9->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label9->setWordWrap(true);

    tstProgState = addTextBox(frame, "tstProgState", QStringLiteral("Flash Program"),
                              twipsRect(7800, 5880, 2175, 495), Look::defaultFont());

    // The list is taken once, from the folder that is current when the window is made.
    fllstusbboot = new QListWidget(frame);
    fllstusbboot->setObjectName(QStringLiteral("fllstusbboot"));
    fllstusbboot->setAccessibleName(Label9->text());
    fllstusbboot->setGeometry(twipsRect(240, 6000, 3735, 870));
    fllstusbboot->setFont(Look::defaultFont());
    // Only files are listed: entries matching BootFilePattern in the current folder, sorted by
    // name without regard to case. A file added later appears only in a new window.
    fllstusbboot->addItems(
        QDir::current().entryList({BootFilePattern}, QDir::Files, QDir::Name | QDir::IgnoreCase));
    // itemSelectionChanged also fires when the selection is cleared. The check lets only an actual
    // selection paint the button.
    connect(fllstusbboot, &QListWidget::itemSelectionChanged, this, [this] {
        if (!fllstusbboot->selectedItems().isEmpty())
            fllstusbboot_Click();
    });

    cmdSelusbboot = CommandButton::add(frame, "cmdSelusbboot", QStringLiteral("Select File"),
                                       twipsRect(4200, 6000, 615, 855));
    // Starts neutral; fllstusbboot_Click turns it green once a file has been picked.
    Look::setBackColour(cmdSelusbboot, Look::ButtonFaceColour);

    CmdCommandLine = addTextBox(frame, "CmdCommandLine", QStringLiteral("C:40"),
                                twipsRect(240, 7080, 6015, 390), Look::font(Look::SansSerif, 12));
    // The filter hands each key code, by reference, to CmdCommandLine_KeyPress.
    new KeyPressFilter(CmdCommandLine,
                       [this](qint16 &KeyAscii) { CmdCommandLine_KeyPress(KeyAscii); });
}

TestPage::~TestPage()
{
    m_context.link.setTerminal(nullptr);
}

TerminalSink &TestPage::terminal()
{
    // The reference is valid only as long as this page lives, because the terminal is owned by it.
    return *m_terminal;
}

// The checks run in this order and each failure stops quietly or with a message. For example,
// "C:40" with endpointsOk() == 1 and an empty reason gets queued as DownLoadCommand("C:40"). This
// handler never changes KeyAscii.
void TestPage::CmdCommandLine_KeyPress(qint16 &KeyAscii)
{
    if (KeyAscii != KeyCode::Enter)
        return;
    // Case-sensitive, and before anything else: a text that is no command does nothing.
    if (!CmdCommandLine->text().startsWith(CommandPrefix))
        return;
    // Only exactly 1 counts as ready; any other value, 0 included, shows the string-table message
    // and sends nothing.
    if (m_context.link.endpointsOk() != 1) {
        m_context.messages.showMessage(LoadResString(LangBase + StringWrongEndpoints));
        return;
    }
    // The text as typed, taken now: a send that has to wait for a running command sends what
    // the user had when pressing Enter.
    const QString command = CmdCommandLine->text();
    // An empty reason means the text may be sent; any other text is shown to the user as it is.
    if (const QString reason = BoardLink::whyNotSendable(command); !reason.isEmpty()) {
        m_context.messages.showMessage(reason);
        return;
    }
    // The answer already shows in the terminal.
    m_context.actions.run([this, command] { m_context.link.DownLoadCommand(command); });
}

void TestPage::Clear_Click()
{
    m_terminal->clear();
}

void TestPage::fllstusbboot_Click()
{
    // Nothing on this page sets the colour back, so it stays green after the first pick.
    Look::setBackColour(cmdSelusbboot, Look::Green);
}

qint16 TestPage::DigitKeyFilter(qint16 &KeyAscii)
{
    // For example, 'a' (97) is above '9' (57), so it becomes 0, while '5' and Backspace pass
    // unchanged.
    if (KeyAscii != KeyCode::Backspace && KeyAscii != KeyCode::Enter
        && (KeyAscii < '0' || KeyAscii > '9'))
        KeyAscii = 0;
    // Returns the same value the caller's variable now holds, so either can be used.
    return KeyAscii;
}
