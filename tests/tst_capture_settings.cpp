/*
 * Tests the capture controls on the window's unit page: the eleven size options, the baud box, the
 * reset button, the progress bar and the placement of the controls. Each test builds a
 * PictureWindow on a simulated board. Its start() loads and shows the window, waits out the
 * activation and clears what the board received, so commands() and received(0x02) hold only what
 * the test's own clicks send. Commands arrive on endpoint 0x02 as blocks padded with spaces to 128
 * bytes. Tests also check that answers to them change nothing, and that choices made during a
 * picture fetch are held until it ends.
 */
#include "support/PictureFixture.h"

#include <ui/Twips.h>
#include <ui/UnitPage.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

QByteArray block(const QByteArray &command)
{
    // leftJustified does not truncate, so a command longer than 128 bytes would come back
    // unchanged.
    return command.leftJustified(128, ' ');
}

// Chooses an item from the baud box's drop-down list, as the user does with the keyboard.
void chooseBaud(QComboBox *box, int index)
{
    box->showPopup();
    QAbstractItemView *list = box->view();
    // Setting the list's current index only moves the highlight; the Return key makes the box take
    // it as a choice.
    list->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(list, Qt::Key_Return);
}

} // namespace

class TestCaptureSettings : public QObject
{
    Q_OBJECT

private slots:
    void startsWithNothingChosenAndSendsNothing();
    void sizeOptionSendsItsCode_data();
    void sizeOptionSendsItsCode();
    void baudItemSendsItsIndex_data();
    void baudItemSendsItsIndex();
    void baudItemChosenWithTheMouse();
    void typingInTheBaudBoxSendsNothing();
    void resetSendsC05();
    void answersAreNotLookedAt();
    void settingsWaitForARunningFetch();
    void controlsAreNamedAndPlaced();
};

void TestCaptureSettings::startsWithNothingChosenAndSendsNothing()
{
    PictureWindow w;
    // Form_Load runs alone, without start(). A value of -1 is QProgressBar's reset value, so
    // nothing has set the bar yet.
    w.window.Form_Load();
    for (QRadioButton *option : w.window.unitPage().Option1)
        QVERIFY(!option->isChecked());
    QCOMPARE(w.window.lstBaud->currentText(), QStringLiteral("Combo1"));
    QStringList items;
    for (int i = 0; i < w.window.lstBaud->count(); ++i)
        items.append(w.window.lstBaud->itemText(i));
    QCOMPARE(items, (QStringList{"7200", "14400", "28800", "57600", "115200", "230400", "460800",
                                 "921600"}));
    QVERIFY(w.board.commands().isEmpty());
    QCOMPARE(w.window.unitPage().ProgPicDwnld->minimum(), 0);
    QCOMPARE(w.window.unitPage().ProgPicDwnld->maximum(), 100);
    QCOMPARE(w.window.unitPage().ProgPicDwnld->value(), -1);
}

void TestCaptureSettings::sizeOptionSendsItsCode_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("command");
    // The command is C:03 followed by the index plus one as a hexadecimal digit. Index 7 gives 8
    // whatever its caption says, and index 9 gives A.
    QTest::newRow("80x60") << 0 << "80x60" << QByteArray("C:031");
    QTest::newRow("88x72") << 1 << "88x72" << QByteArray("C:032");
    QTest::newRow("160x120") << 2 << "160x120" << QByteArray("C:033");
    QTest::newRow("176x144") << 3 << "176x144" << QByteArray("C:034");
    QTest::newRow("320x240") << 4 << "320x240" << QByteArray("C:035");
    QTest::newRow("352x288") << 5 << "352x288" << QByteArray("C:036");
    QTest::newRow("640x480") << 6 << "640x480" << QByteArray("C:037");
    QTest::newRow("80x64 follows the index, not the size") << 7 << "80x64" << QByteArray("C:038");
    QTest::newRow("128x96") << 8 << "128x96" << QByteArray("C:039");
    QTest::newRow("128x128 is a letter") << 9 << "128x128" << QByteArray("C:03A");
    QTest::newRow("160x128") << 10 << "160x128" << QByteArray("C:03B");
}

void TestCaptureSettings::sizeOptionSendsItsCode()
{
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(QByteArray, command);
    PictureWindow w;
    w.start();
    QRadioButton *option = w.window.unitPage().Option1[index];
    QCOMPARE(option->text(), caption);

    QTest::mouseClick(option, Qt::LeftButton);

    QVERIFY(option->isChecked());
    QCOMPARE(w.board.received(0x02), QList<QByteArray>{block(command)});
    // Choosing it again sends it again; the group keeps one choice.
    QTest::mouseClick(w.window.unitPage().Option1[(index + 1) % 11], Qt::LeftButton);
    QTest::mouseClick(option, Qt::LeftButton);
    QCOMPARE(w.board.commands().size(), 3);
    QCOMPARE(w.board.commands().last(), command);
    int checked = 0;
    for (QRadioButton *each : w.window.unitPage().Option1)
        checked += each->isChecked();
    QCOMPARE(checked, 1);
}

void TestCaptureSettings::baudItemSendsItsIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QByteArray>("command");
    // The command is C:10, a space and the item's index, not the rate; for example 115200 is at
    // index 4 and sends C:10 4.
    QTest::newRow("7200") << 0 << "7200" << QByteArray("C:10 0");
    QTest::newRow("14400") << 1 << "14400" << QByteArray("C:10 1");
    QTest::newRow("115200 sends its index") << 4 << "115200" << QByteArray("C:10 4");
    QTest::newRow("921600") << 7 << "921600" << QByteArray("C:10 7");
}

void TestCaptureSettings::baudItemSendsItsIndex()
{
    QFETCH(int, index);
    QFETCH(QString, item);
    QFETCH(QByteArray, command);
    PictureWindow w;
    w.start();

    chooseBaud(w.window.lstBaud, index);

    QCOMPARE(w.window.lstBaud->currentText(), item);
    QCOMPARE(w.board.received(0x02), QList<QByteArray>{block(command)});
}

void TestCaptureSettings::baudItemChosenWithTheMouse()
{
    PictureWindow w;
    w.start();
    QComboBox *box = w.window.lstBaud;
    box->showPopup();
    // The list ignores a release that comes right after it opened.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QAbstractItemView *list = box->view();
    // Item 2 is 28800; clicking its centre chooses it and sends C:10 2.
    const QRect item = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());

    QVERIFY(runEventsUntil([&] { return !w.board.commands().isEmpty(); }));
    QCOMPARE(w.board.commands(), QList<QByteArray>{"C:10 2"});
}

void TestCaptureSettings::typingInTheBaudBoxSendsNothing()
{
    PictureWindow w;
    w.start();
    // Activating the window lets the focus moves below take effect at once, so leaving the edit is
    // a real focus change.
    w.window.activateWindow();
    QLineEdit *edit = w.window.lstBaud->lineEdit();
    edit->setFocus();
    edit->selectAll();

    // Typing an item's text and finishing the edit with Enter, or by leaving the box.
    QTest::keyClicks(edit, QStringLiteral("14400"));
    QTest::keyClick(edit, Qt::Key_Return);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("921600"));
    w.window.unitPage().cmdZorReset->setFocus();
    settleEvents();

    // Neither Enter nor leaving the box sends anything; only a choice from the list does.
    QCOMPARE(w.board.commands(), QList<QByteArray>{});
    // A choice from the list afterwards still sends.
    chooseBaud(w.window.lstBaud, 3);
    QCOMPARE(w.board.commands(), QList<QByteArray>{"C:10 3"});
}

void TestCaptureSettings::resetSendsC05()
{
    PictureWindow w;
    w.start();
    QCOMPARE(w.window.unitPage().cmdZorReset->text(), QStringLiteral("SPI Send Reset"));

    QTest::mouseClick(w.window.unitPage().cmdZorReset, Qt::LeftButton);

    QCOMPARE(w.board.received(0x02), QList<QByteArray>{block("C:05")});
}

void TestCaptureSettings::answersAreNotLookedAt()
{
    PictureWindow w;
    w.start();
    // The 100 ms timeout keeps short the wait on C:05, which the board leaves unanswered, while
    // C:031 gets garbage. Both still go out in order, with no message box, and the option stays
    // checked.
    w.window.link().setReplyTimeout(std::chrono::milliseconds(100));
    w.board.setSilent("C:05");
    w.board.setReply("C:031", {"garbage"});

    QTest::mouseClick(w.window.unitPage().cmdZorReset, Qt::LeftButton);
    QTest::mouseClick(w.window.unitPage().Option1[0], Qt::LeftButton);

    QCOMPARE(w.board.commands(), (QList<QByteArray>{"C:05", "C:031"}));
    QVERIFY(w.messages.texts.isEmpty());
    QVERIFY(w.window.unitPage().Option1[0]->isChecked());
}

void TestCaptureSettings::settingsWaitForARunningFetch()
{
    PictureWindow w;
    w.start();
    w.camera().setPicture(jpegOfLength(1500));
    UnitPage &page = w.window.unitPage();
    // Chosen while the fetch waits for its first answer: each goes out after the fetch, in
    // the order chosen, with what was chosen then.
    QTimer::singleShot(0, &w.window, [&] {
        QTest::mouseClick(page.Option1[3], Qt::LeftButton);
        chooseBaud(w.window.lstBaud, 5);
        QTest::mouseClick(page.Option1[9], Qt::LeftButton);
        QTest::mouseClick(page.cmdZorReset, Qt::LeftButton);
        chooseBaud(w.window.lstBaud, 2);
    });

    QTest::mouseClick(page.cmdDwnldPic, Qt::LeftButton);

    // The first five are the fetch's own commands. Then come the held choices in order: option 3
    // as C:034, baud item 5, option 9 as C:03A, the reset as C:05, and baud item 2.
    QCOMPARE(w.board.commands(), (QList<QByteArray>{"C:04", "C:02#", "C:02", "C:02", "C:02",
                                                    "C:034", "C:10 5", "C:03A", "C:05", "C:10 2"}));
    QVERIFY(w.messages.texts.isEmpty());
}

void TestCaptureSettings::controlsAreNamedAndPlaced()
{
    PictureWindow w;
    UnitPage &page = w.window.unitPage();
    QGroupBox *frame = w.window.Frame1[0];
    // Geometry is compared in twips, as on the form design, inside Frame1[0]. Members of the
    // option array are named with their index in brackets.
    const auto placed = [&](const char *name, QRect twips) {
        auto *control = frame->findChild<QWidget *>(QString::fromLatin1(name));
        return control && control->geometry() == twips;
    };
    QVERIFY(placed("cmdDwnldPicSer", twipsRect(240, 360, 1455, 375)));
    QVERIFY(placed("cmdDwnldPic", twipsRect(240, 840, 1455, 375)));
    QVERIFY(placed("cmdZorReset", twipsRect(240, 1320, 1455, 375)));
    QVERIFY(placed("Label19", twipsRect(240, 2040, 1695, 255)));
    QVERIFY(placed("Option1(0)", twipsRect(240, 2280, 1335, 375)));
    QVERIFY(placed("Option1(10)", twipsRect(240, 5880, 1335, 375)));
    QVERIFY(placed("Image1", twipsRect(2160, 240, 9630, 7230)));
    QVERIFY(placed("ProgPicDwnld", twipsRect(120, 7200, 1935, 255)));
    QCOMPARE(page.Label19->text(), QStringLiteral("SPI SIZE SETTINGS"));
    QCOMPARE(page.cmdDwnldPicSer->text(), QStringLiteral("Get Pic UART"));
    QCOMPARE(page.cmdDwnldPic->text(), QStringLiteral("Get Pic SPI"));
    QCOMPARE(page.Image1->accessibleName(), QStringLiteral("Image1"));
    QCOMPARE(page.ProgPicDwnld->accessibleName(), QStringLiteral("ProgPicDwnld"));
    // The picture box shows its design picture at its own size, not scaled.
    QVERIFY(!page.Image1->hasScaledContents());
    QCOMPARE(page.Image1->pixmap().size(), QSize(640, 480));
}

// Widgets need a full QApplication, unlike the GUI-less tests.
QTEST_MAIN(TestCaptureSettings)
#include "tst_capture_settings.moc"
