/*
 * Checks the information page of a loaded main window against the simulated board of
 * WindowFixture. It compares every box, label and line with its designed place and look, and then
 * tests the read-out, where fourteen commands fill four board boxes and twelve slot boxes. Answers
 * are decoded against ChipIdTable. The remaining tests cover silent boards, late answers, and
 * devices being pulled out and plugged back in, checking the USB box, title and link state each of
 * these must leave.
 */
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <ui/ChipIdTable.h>
#include <ui/InformationPage.h>
#include <ui/Look.h>

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// These are the board boxes in the order the read-out fills them, all before any slot box.
const QStringList BoardBoxes = {"TxtCPU_ID", "TxtCPU_Ver", "TxtCPU_Rev", "TxtSoftVer"};
// These are the slot boxes in read-out order, and each name ends in the two digits of its slot.
const QStringList SlotBoxes
    = {"TxtCMD01", "TxtCMD04", "TxtCMD05", "TxtCMD06", "TxtCMD08", "TxtCMD09",
       "TxtCMD0C", "TxtCMD0D", "TxtCMD0E", "TxtCMD10", "TxtCMD18", "TxtCMD23"};
// A full read-out sends these in order: C:20, whose answer fills the CPU ID and is decoded into
// type and revision, then C:21 for the software version, then C:06 plus the digits of each
// SlotBoxes entry, 14 in all.
const QList<QByteArray> ReadOut
    = {"C:20",   "C:21",   "C:0601", "C:0604", "C:0605", "C:0606", "C:0608",
       "C:0609", "C:060C", "C:060D", "C:060E", "C:0610", "C:0618", "C:0623"};

QLineEdit *box(MainWindow &window, const QString &name)
{
    // The search is recursive, so a box is found however deeply it sits below Frame1[2]; it
    // returns null when no line edit has that name.
    return window.Frame1[2]->findChild<QLineEdit *>(name);
}

QString text(MainWindow &window, const QString &name)
{
    return box(window, name)->text();
}

QColor backColour(const QWidget *widget)
{
    return widget->palette().color(QPalette::Base);
}

QColor systemMenuColour()
{
    // Menus use this Window colour, and the boxes are expected to use it as their field colour.
    return QApplication::palette("QMenu").color(QPalette::Window);
}

} // namespace

class TestInformationPage : public QObject
{
    Q_OBJECT

private slots:
    void readOutBoxesAsDesigned_data();
    void readOutBoxesAsDesigned();
    void labelsAndLinesAsDesigned();
    void choosingTheTabEmptiesThenFillsTheBoxesInOrder();
    void decode_data();
    void decode();
    void boardThatNeverAnswersFillsFailBoxes();
    void lateAnswerLandsInTheNextBox();
    void pullingOutAndPluggingBackIn();
    void secondDeviceAndTwoRemovalsInARow();
};

void TestInformationPage::readOutBoxesAsDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<bool>("rightAligned");
    QTest::addColumn<QString>("accessibleName");
    // Twips of the design divided by 15.
    QTest::newRow("TxtCPU_ID") << "TxtCPU_ID" << QRect(128, 56, 217, 25) << 12.0 << true
                               << "CPU ID";
    QTest::newRow("TxtCPU_Ver") << "TxtCPU_Ver" << QRect(128, 80, 153, 25) << 12.0 << true
                                << "TxtCPU_Ver";
    QTest::newRow("TxtCPU_Rev") << "TxtCPU_Rev" << QRect(280, 80, 65, 25) << 12.0 << true
                                << "TxtCPU_Rev";
    QTest::newRow("TxtSoftVer") << "TxtSoftVer" << QRect(280, 128, 65, 25) << 12.0 << true
                                << "Software Version";
    const QStringList numbers
        = {"01", "04", "05", "06", "08", "09", "0C", "0D", "0E", "10", "18", "23"};
    for (int row = 0; row < numbers.size(); ++row) {
        const QString name = QStringLiteral("TxtCMD") + numbers[row];
        // Slot boxes stand 24 pixels apart from y 56, so TxtCMD23 in row 11 expects y 56 + 24 * 11
        // = 320.
        QTest::newRow(qPrintable(name)) << name << QRect(520, 56 + 24 * row, 169, 25) << 9.75
                                        << false << QStringLiteral("COMMAND ") + numbers[row];
    }
}

void TestInformationPage::readOutBoxesAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(qreal, points);
    QFETCH(bool, rightAligned);
    QFETCH(QString, accessibleName);
    // Each row loads a fresh window, so no box keeps text from an earlier row.
    WindowFixture f;
    QVERIFY(f.load());
    QLineEdit *b = box(f.window, name);
    QVERIFY(b);
    QCOMPARE(b->geometry(), place);
    QVERIFY(!b->isEnabled());
    QVERIFY(b->text().isEmpty());
    QCOMPARE(backColour(b), systemMenuColour());
    // The box is disabled, so the colour it shows comes from the Disabled group; both groups must
    // hold the menu colour.
    QCOMPARE(b->palette().color(QPalette::Disabled, QPalette::Base), systemMenuColour());
    QCOMPARE(b->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(b->font().pointSizeF(), points);
    QVERIFY(b->font().bold());
    QCOMPARE(b->alignment() & Qt::AlignHorizontal_Mask,
             rightAligned ? Qt::AlignRight : Qt::AlignLeft);
    QCOMPARE(b->accessibleName(), accessibleName);

    // A box keeps a text only up to its first NUL.
    Look::setBoxText(b, QString::fromUtf16(u"27\0"
                                           "0B",
                                           5));
    // The five UTF-16 units are 2, 7, NUL, 0 and B, and only the two before the NUL remain.
    QCOMPARE(b->text(), QStringLiteral("27"));
}

void TestInformationPage::labelsAndLinesAsDesigned()
{
    WindowFixture f;
    QVERIFY(f.load());
    QWidget *page = f.window.Frame1[2];
    const auto label
        = [page](const char *name) { return page->findChild<QLabel *>(QString::fromLatin1(name)); };
    QCOMPARE(label("LblHWInfo")->text(), QStringLiteral("HARDWARE COMPONENT INFORMATION"));
    QCOMPARE(label("LblHWInfo")->geometry(), QRect(80, 24, 225, 17));
    QVERIFY(!label("LblHWInfo")->font().bold());
    QCOMPARE(label("LblHWInfo")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(label("LblCPU")->text(), QStringLiteral("CPU ID"));
    QCOMPARE(label("LblCPU")->geometry(), QRect(32, 56, 81, 17));
    QCOMPARE(label("lblSoftVer")->text(), QStringLiteral("Software Version"));
    QCOMPARE(label("lblSoftVer")->geometry(), QRect(32, 128, 145, 17));
    const QStringList slotLabels = {"cmd01", "cmd04", "cmd05", "cmd06", "cmd08", "cmd09",
                                    "cmd0c", "cmd0d", "cmd0e", "cmd10", "cmd18", "cmd23"};
    for (int row = 0; row < slotLabels.size(); ++row) {
        QLabel *l = label(slotLabels[row].toLatin1().constData());
        QVERIFY2(l, qPrintable(slotLabels[row]));
        // The object names are lower case, but the label text upper-cases the slot digits, so
        // cmd0c expects COMMAND 0C.
        QCOMPARE(l->text(), QStringLiteral("COMMAND ") + slotLabels[row].mid(3).toUpper());
        // The labels share the boxes' 24-pixel rows at x 392, and they are 17 pixels high against
        // the boxes' 25.
        QCOMPARE(l->geometry(), QRect(392, 56 + 24 * row, 121, 17));
        QCOMPARE(l->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(l->font().pointSizeF(), 12.0);
        QVERIFY(l->font().bold());
    }

    // The two boxes of lines: (240, 480)-(5520, 4440) and (5760, 480)-(10440, 5400).
    const QList<std::pair<const char *, QRect>> lines = {
        {"Line28", QRect(16, 32, 353, 1)},   {"Line27", QRect(16, 32, 1, 265)},
        {"Line30", QRect(16, 296, 353, 1)},  {"Line29", QRect(368, 32, 1, 265)},
        {"Line32", QRect(384, 32, 313, 1)},  {"Line31", QRect(384, 32, 1, 329)},
        {"Line37", QRect(384, 360, 313, 1)}, {"Line33", QRect(696, 32, 1, 329)},
    };
    // Each rectangle is the twips divided by 15 and includes both end pixels. For example, 240 to
    // 5520 gives x 16 to 368, so Line28 is 353 wide and Line29 stands at x 368.
    for (const auto &[name, place] : lines) {
        auto *line = page->findChild<QFrame *>(QString::fromLatin1(name));
        QVERIFY2(line, name);
        QCOMPARE(line->geometry(), place);
    }
}

void TestInformationPage::choosingTheTabEmptiesThenFillsTheBoxesInOrder()
{
    WindowFixture f;
    // Every box keeps its answer up to the first NUL.
    f.board.setSoftwareVersion(QByteArray("V1.3\0\0", 6));
    // The x after the NUL must not reach the box, so TxtCMD0C shows only the 16 digits before it.
    f.board.setSlotValue(0x0C, QByteArray("00000000DEADBEEF\0x", 18));
    QVERIFY(f.loadAndShow());
    // This drops the commands sent while loading, so the comparison below sees only the read-out's
    // commands.
    f.board.clearReceived();

    // Each box's first text, in the order the boxes get it.
    QStringList filled;
    for (const QString &name : BoardBoxes + SlotBoxes) {
        QLineEdit *b = box(f.window, name);
        // A box is recorded only at its first non-empty text, so the emptying at the start of the
        // read-out and any later change cannot alter the order.
        connect(b, &QLineEdit::textChanged, b, [&filled, name](const QString &t) {
            if (!t.isEmpty() && !filled.contains(name))
                filled.append(name);
        });
    }
    // The read-out finishes before clickTab returns, so every box is already filled on the lines
    // that follow.
    f.clickTab(3);
    QVERIFY(!f.window.Frame1[0]->isVisible());
    QCOMPARE(f.board.commands(), ReadOut);
    QCOMPARE(filled, BoardBoxes + SlotBoxes);
    // The default chip ID equals row 1 of ChipIdTable, which gives AT91SAM7S512 and Rev A/B.
    QCOMPARE(text(f.window, "TxtCPU_ID"), QStringLiteral("270B0A40"));
    QCOMPARE(text(f.window, "TxtCPU_Ver"), QStringLiteral("AT91SAM7S512"));
    QCOMPARE(text(f.window, "TxtCPU_Rev"), QStringLiteral("Rev A/B"));
    QCOMPARE(text(f.window, "TxtSoftVer"), QStringLiteral("V1.3"));
    QCOMPARE(text(f.window, "TxtCMD01"), QStringLiteral("0000000000000001"));
    QCOMPARE(text(f.window, "TxtCMD0C"), QStringLiteral("00000000DEADBEEF"));
    QCOMPARE(text(f.window, "TxtCMD23"), QStringLiteral("0000000000000023"));
    QVERIFY(f.messages.texts.isEmpty());

    // During the first command of the next read-out the four board boxes are empty while
    // the slot boxes still show the last read-out.
    f.board.setAnswer("C:20", "27080342", 200);
    f.board.setSlotValue(0x01, "1111111111111111");
    QStringList during;
    QTimer::singleShot(100, [&] {
        for (const QString &name : BoardBoxes + QStringList{"TxtCMD01"})
            during << text(f.window, name);
    });
    f.clickTab(3);
    // The board boxes are emptied when the read-out starts, while a slot box keeps its text until
    // its own command is answered.
    QCOMPARE(during, QStringList({"", "", "", "", "0000000000000001"}));
    QCOMPARE(text(f.window, "TxtCPU_Ver"), QStringLiteral("AT91SAM7S321"));
    QCOMPARE(text(f.window, "TxtCMD01"), QStringLiteral("1111111111111111"));
}

// Rows with tableRow 0 must match no table entry; every other row names the entry whose three
// fields it must show.
void TestInformationPage::decode_data()
{
    QTest::addColumn<int>("tableRow");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("chipType");
    QTest::addColumn<QString>("revision");
    const QList<std::array<const char *, 3>> rows = {
        {"270B0A40", "AT91SAM7S512", "Rev A/B"}, {"270B0940", "AT91SAM7S256", "Rev A"},
        {"270B0941", "AT91SAM7S256", "Rev B"},   {"270B0942", "AT91SAM7S256", "Rev C"},
        {"270C0740", "AT91SAM7S128", "Rev A"},   {"270A0741", "AT91SAM7S128", "Rev B"},
        {"270A0742", "AT91SAM7S128", "Rev C"},   {"27090540", "AT91SAM7S64", "Rev A"},
        {"27090543", "AT91SAM7S64", "Rev B"},    {"27090544", "AT91SAM7S64", "Rev C"},
        {"27080342", "AT91SAM7S321", "Rev A"},   {"27080340", "AT91SAM7S32", "Rev A"},
        {"27080341", "AT91SAM7S32", "Rev B"},    {"27050241", "AT9SAM7S161", "Rev A"},
        {"27050240", "AT91SAM7S16", "Rev A"},
    };
    for (int i = 0; i < rows.size(); ++i) {
        const auto &[id, type, revision] = rows[i];
        QTest::addRow("row %d: %s", i + 1, id)
            << i + 1 << QByteArray(id) << QString::fromLatin1(id) << QString::fromLatin1(type)
            << QString::fromLatin1(revision);
    }
    const QString unknown = QStringLiteral("UNKNOWN");
    const QString revX = QStringLiteral("Rev X");
    // Matching is exact and case-sensitive: lower case, a trailing blank or a line break gives
    // UNKNOWN and Rev X, while the ID box shows the answer as received.
    QTest::newRow("lower case") << 0 << QByteArray("270b0a40") << "270b0a40" << unknown << revX;
    QTest::newRow("trailing blank")
        << 0 << QByteArray("270B0940 ") << "270B0940 " << unknown << revX;
    QTest::newRow("line break after") << 0 << QByteArray("270B0940\r\n") << "270B0940\r\n"
                                      << unknown << revX;
    // The text after the first NUL is dropped before matching, so this answer still finds row 2.
    QTest::newRow("NULs after: still matches")
        << 0 << QByteArray("270B0940\0\0\0", 11) << "270B0940"
        << "AT91SAM7S256"
        << "Rev A";
    // The whole ID must equal one entry: 270A0740 differs from row 5 only in the 0A, and it
    // matches nothing.
    QTest::newRow("row 5 with the 0A of rows 6 and 7")
        << 0 << QByteArray("270A0740") << "270A0740" << unknown << revX;
    QTest::newRow("row 9 ending 41")
        << 0 << QByteArray("27090541") << "27090541" << unknown << revX;
    QTest::newRow("prefix") << 0 << QByteArray("270B094") << "270B094" << unknown << revX;
    // An empty answer leaves the ID box empty but still shows UNKNOWN and Rev X.
    QTest::newRow("empty") << 0 << QByteArray() << "" << unknown << revX;
}

void TestInformationPage::decode()
{
    QFETCH(int, tableRow);
    QFETCH(QByteArray, answer);
    QFETCH(QString, id);
    QFETCH(QString, chipType);
    QFETCH(QString, revision);
    // This holds the table to 15 entries, so adding or removing an entry shows up here first.
    QCOMPARE(ChipIdTable.size(), std::size_t(15));
    if (tableRow > 0) {
        const ChipIdRow &row = ChipIdTable[tableRow - 1];
        QCOMPARE(QString::fromLatin1(row.id), id);
        QCOMPARE(QString::fromLatin1(row.chipType), chipType);
        QCOMPARE(QString::fromLatin1(row.revision), revision);
    }

    WindowFixture f;
    f.board.setChipId(answer);
    QVERIFY(f.load());
    // The read-out is called directly, without showing the window or choosing the tab.
    f.window.informationPage().ReadUnitInfo();
    QCOMPARE(text(f.window, "TxtCPU_ID"), id);
    QCOMPARE(text(f.window, "TxtCPU_Ver"), chipType);
    QCOMPARE(text(f.window, "TxtCPU_Rev"), revision);
}

void TestInformationPage::boardThatNeverAnswersFillsFailBoxes()
{
    WindowFixture f;
    for (const QByteArray &command : ReadOut)
        f.board.setSilent(command);
    QVERIFY(f.load());
    // With this short timeout, the 14 unanswered commands take about 14 × 30 = 420 ms in all.
    f.window.link().setReplyTimeout(30ms);
    f.window.informationPage().ReadUnitInfo();

    // A timeout does not end the read-out: every command is still sent, in order.
    QCOMPARE(f.board.commands(), ReadOut);
    QCOMPARE(text(f.window, "TxtCPU_ID"), QStringLiteral("FAIL"));
    // With no CPU ID, the decode falls back to UNKNOWN and Rev X rather than FAIL.
    QCOMPARE(text(f.window, "TxtCPU_Ver"), QStringLiteral("UNKNOWN"));
    QCOMPARE(text(f.window, "TxtCPU_Rev"), QStringLiteral("Rev X"));
    QCOMPARE(text(f.window, "TxtSoftVer"), QStringLiteral("FAIL"));
    for (const QString &name : SlotBoxes)
        QCOMPARE(text(f.window, name), QStringLiteral("FAIL"));
    // Timeouts show only in the boxes, not in a message box.
    QVERIFY(f.messages.texts.isEmpty());
}

void TestInformationPage::lateAnswerLandsInTheNextBox()
{
    WindowFixture f;
    // C:20 is answered after 300 ms, past the 200 ms timeout set below, and C:21 is never
    // answered.
    f.board.setAnswer("C:20", "270B0941", 300);
    f.board.setSilent("C:21");
    QVERIFY(f.load());
    f.window.link().setReplyTimeout(200ms);
    f.window.informationPage().ReadUnitInfo();

    QCOMPARE(text(f.window, "TxtCPU_ID"), QStringLiteral("FAIL"));
    QCOMPARE(text(f.window, "TxtCPU_Ver"), QStringLiteral("UNKNOWN"));
    // Trace: C:20 times out at 200 ms and C:21 is sent; C:20's answer arrives at 300 ms, 100 ms
    // into C:21's wait, and is taken as the software version.
    QCOMPARE(text(f.window, "TxtSoftVer"), QStringLiteral("270B0941"));
    // The slot commands are back in step, since each gets its own answer.
    QCOMPARE(text(f.window, "TxtCMD01"), QStringLiteral("0000000000000001"));
}

void TestInformationPage::pullingOutAndPluggingBackIn()
{
    WindowFixture f;
    QVERIFY(f.loadAndShow());
    f.clickTab(3);
    QCOMPARE(text(f.window, "TxtCPU_ID"), QStringLiteral("270B0A40"));

    f.board.pullOut();
    // The window reacts to the removal through events, so the test waits for the USB box to
    // change.
    QVERIFY(runEventsUntil([&] { return f.window.TxtUSB->text() == "USB OFF"; }));
    for (const QString &name : BoardBoxes)
        QCOMPARE(text(f.window, name), QString());
    // Removal empties the board boxes but keeps the last values of the slot boxes.
    QCOMPARE(text(f.window, "TxtCMD01"), QStringLiteral("0000000000000001"));
    QCOMPARE(backColour(f.window.TxtUSB), QColor(Qt::red));
    QCOMPARE(f.window.windowTitle(), QStringLiteral("Morlin No Unit Full V1.27"));
    // The link stops reading once the device is gone.
    QVERIFY(!f.window.link().rxReading());
    QVERIFY(f.messages.texts.isEmpty());

    f.board.plugIn();
    QVERIFY(runEventsUntil([&] { return f.window.TxtUSB->text() == "USB OK"; }));
    QCOMPARE(backColour(f.window.TxtUSB), QColor(Qt::green));
    QVERIFY(runEventsUntil([&] { return f.window.windowTitle() == "TorvelEVM Full V1.27"; }));
    QVERIFY(f.window.link().rxReading());
    // Plugging in again does not read the board, so its boxes stay empty until the tab is chosen.
    for (const QString &name : BoardBoxes)
        QCOMPARE(text(f.window, name), QString());
    QVERIFY(f.messages.texts.isEmpty());

    // The board reads as before.
    f.clickTab(3);
    QCOMPARE(f.board.commands(), ReadOut);
    // It is the same board, so it gives row 1's revision again.
    QCOMPARE(text(f.window, "TxtCPU_Rev"), QStringLiteral("Rev A/B"));
}

void TestInformationPage::secondDeviceAndTwoRemovalsInARow()
{
    WindowFixture f;
    QVERIFY(f.loadAndShow());
    f.clickTab(3);

    // A second device of the class runs the arrival again, on device 0.
    f.board.plugIn();
    // The arrival empties the board boxes first, and settleEvents then runs further events before
    // the USB box and title are checked.
    QVERIFY(runEventsUntil([&] { return text(f.window, "TxtCPU_ID").isEmpty(); }));
    settleEvents();
    QCOMPARE(f.window.TxtUSB->text(), QStringLiteral("USB OK"));
    QCOMPARE(f.window.windowTitle(), QStringLiteral("TorvelEVM Full V1.27"));
    // This drops the earlier read-out, so commands(0) holds only the next one.
    f.board.clearReceived();
    f.clickTab(3);
    // With two devices attached, the read-out is sent to device 0.
    QCOMPARE(f.board.commands(0), ReadOut);
    QCOMPARE(text(f.window, "TxtCPU_ID"), QStringLiteral("270B0A40"));

    // Either device leaving closes the link; the second removal does the same again.
    for (int board : {1, 0}) {
        // Clearing the title first makes each wait see the title set by that removal; otherwise
        // the second wait would pass at once on the first removal's title.
        f.window.setWindowTitle(QString());
        // Device 1 leaves first and device 0 second, so each removal is checked in turn.
        f.board.pullOut(board);
        QVERIFY(
            runEventsUntil([&] { return f.window.windowTitle() == "Morlin No Unit Full V1.27"; }));
        QCOMPARE(f.window.TxtUSB->text(), QStringLiteral("USB OFF"));
        for (const QString &name : BoardBoxes)
            QCOMPARE(text(f.window, name), QString());
    }
    // Neither the arrival nor the removals show a message box.
    QVERIFY(f.messages.texts.isEmpty());
}

// QTEST_MAIN makes the QApplication that the widgets need.
QTEST_MAIN(TestInformationPage)
#include "tst_information_page.moc"
