#include "support/PictureFixture.h"

#include <pictures/CameraPicture.h>
#include <pictures/PicSizeReply.h>
#include <ui/UnitPage.h>

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>

using namespace std::chrono_literals;

namespace {

constexpr qsizetype FileSize = 65356;

enum class Road { Spi, Uart };

// What the board receives for a chunked fetch of a picture of `length` bytes.
QList<QByteArray> spiCommands(qsizetype length, const QByteArray &size = "C:02#",
                              const QByteArray &request = "C:02")
{
    QList<QByteArray> commands;
    if (size == "C:02#")
        commands.append("C:04");
    commands.append(size);
    // A request's blank is one of the blanks that fill its block.
    for (qsizetype i = 0; i <= length / 512; ++i)
        commands.append(request);
    return commands;
}

// The file a chunked fetch writes when each answer has `answerSize` bytes: every answer
// copied raw one after the other as far as the buffer reaches, and the picture over them.
QByteArray expectedChunkedFile(const QByteArray &picture, int answerSize)
{
    QByteArray file(FileSize, '\0');
    qsizetype position = 0;
    const auto copy = [&](const QByteArray &answer) {
        const qsizetype count = std::clamp<qsizetype>(FileSize - position, 0, answer.size());
        file.replace(position, count, answer.first(count));
        position += answer.size();
    };
    copy("OK :");
    copy("OK :" + QByteArray::number(picture.size(), 16).toUpper().rightJustified(4, '0'));
    for (qsizetype offset = 0; offset <= picture.size(); offset += 512) {
        QByteArray part = picture.mid(offset, 512);
        part.append(512 - part.size(), '\0');
        QByteArray answer = "OK :" + QByteArray(5, '\xEE') + part;
        answer.append(answerSize - answer.size(), '\xDD');
        copy(answer);
    }
    file.replace(0, picture.size(), picture);
    return file;
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

class TestPictureFetch : public QObject
{
    Q_OBJECT

private slots:
    void sizeAnswer_data();
    void sizeAnswer();
    void spiFetchWritesAndShowsThePicture_data();
    void spiFetchWritesAndShowsThePicture();
    void longChunkAnswersStillGiveThePictureWhole();
    void lostChunkLeavesZerosOnlyWhereItBelongs();
    void cmd12VariantUsesItsOwnCommands();
    void refusedSizeAnswers_data();
    void refusedSizeAnswers();
    void fileThatIsNoPictureShowsThePlaceholder();
    void longerEarlierFileKeepsItsTail();
    void uartFetchTakesTheReadsOfOneWait_data();
    void uartFetchTakesTheReadsOfOneWait();
    void uartReadAfterTheWaitGoesToTheTerminal();
    void uartPictureLargerThanTheBufferIsCutAndSaysSo();
    void uartTakesASizeAnswerThatIsNoNumber();
    void fileFailuresAreReported_data();
    void fileFailuresAreReported();
    void closingTheWindowDuringAFetchWritesNoFile_data();
    void closingTheWindowDuringAFetchWritesNoFile();
    void buttonsShowTheBoardsPicture_data();
    void buttonsShowTheBoardsPicture();
    void secondClickRunsAfterTheFirst();
};

void TestPictureFetch::sizeAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("length");

    const QString tooLarge = QStringLiteral(
        "The picture of 65357 bytes is larger than the 65356 bytes that can be fetched; it was "
        "not fetched.");
    QTest::newRow("four digits") << "1000" << false << "" << 4096;
    QTest::newRow("lower case digits") << "f9ff" << false << "" << 63999;
    QTest::newRow("whole buffer fits") << "FF4C" << false << "" << 65356;
    QTest::newRow("one byte more is refused") << "FF4D" << false << tooLarge << 0;
    QTest::newRow("largest four digits refused")
        << "FFFF" << false
        << QStringLiteral("The picture of 65535 bytes is larger than the 65356 bytes that can "
                          "be fetched; it was not fetched.")
        << 0;
    QTest::newRow("zero length is no data") << "0000" << false << "No Data" << 0;
    QTest::newRow("zero alone is no data") << "0" << false << "No Data" << 0;
    QTest::newRow("small picture opening with 0") << "0FFF" << false << "" << 4095;
    QTest::newRow("one byte picture") << "0001" << false << "" << 1;
    QTest::newRow("text after the digits") << "1000 more" << false << "" << 4096;
    QTest::newRow("a fifth digit is not read") << "1000F" << false << "" << 4096;
    QTest::newRow("short answer gives its digits") << "12" << false << "" << 18;
    QTest::newRow("digits up to a letter") << "12G4" << false << "" << 18;
    QTest::newRow("board refusal") << "fail1 camera busy" << false << "fail1" << 0;
    QTest::newRow("board refusal is case-sensitive") << "Fail1" << false << "" << 0xFA;
    QTest::newRow("pipe failure") << "No USB" << false << "No USB" << 0;
    QTest::newRow("no header or time-out")
        << QString::fromUtf16(u"FAIL\0\0", 6) << false << "FAIL" << 0;
    QTest::newRow("no digit at the start")
        << "x1F0" << false
        << QStringLiteral("The picture size the board gave, \"x1F0\", is no hexadecimal number.")
        << 0;
    QTest::newRow("empty answer")
        << "" << false
        << QStringLiteral("The picture size the board gave, \"\", is no hexadecimal number.") << 0;
    QTest::newRow("raw fetch takes any text") << "x1F0" << true << "" << 0;
    QTest::newRow("raw fetch takes any length") << "FFFF" << true << "" << 0;
    QTest::newRow("raw fetch refuses zero length") << "0000" << true << "No Data" << 0;
    QTest::newRow("raw fetch refuses board refusal") << "fail1" << true << "fail1" << 0;
    QTest::newRow("raw fetch refuses FAIL") << "FAIL" << true << "FAIL" << 0;
}

void TestPictureFetch::sizeAnswer()
{
    QFETCH(QString, answer);
    QFETCH(bool, raw);
    QFETCH(QString, refusal);
    QFETCH(int, length);
    const PicSizeReply::Verdict verdict = PicSizeReply::test(
        answer, raw ? PicSizeReply::LengthUse::NotNeeded : PicSizeReply::LengthUse::Needed);
    QCOMPARE(verdict.refusal, refusal);
    if (!raw && refusal.isEmpty())
        QCOMPARE(verdict.length, length);
}

void TestPictureFetch::spiFetchWritesAndShowsThePicture_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("requests");
    QTest::newRow("4096: the ninth request copies nothing") << 4096 << 9;
    QTest::newRow("4097: the ninth copies one byte") << 4097 << 9;
    QTest::newRow("small picture") << 1500 << 3;
    QTest::newRow("63999 in 125 requests") << 63999 << 125;
    QTest::newRow("65356 fills the buffer") << 65356 << 128;
}

void TestPictureFetch::spiFetchWritesAndShowsThePicture()
{
    QFETCH(int, length);
    QFETCH(int, requests);
    PictureWindow w;
    w.start();
    const QByteArray picture = jpegOfLength(length);
    w.camera().setPicture(picture);

    w.window.unitPage().DownLoadPicSPI();

    QCOMPARE(w.board.commands(), spiCommands(length));
    QCOMPARE(w.board.commands().count("C:02"), requests);
    const QByteArray file = fileBytes(w.picturePath());
    QCOMPARE(file.size(), FileSize);
    QCOMPARE(file.first(length), picture);
    QCOMPARE(file, expectedChunkedFile(picture, 521));
    QCOMPARE(shownImage(w.window.unitPage().Image1), decoded(picture));
    // The picture box takes the picture's own size.
    QCOMPARE(w.window.unitPage().Image1->size(), decoded(picture).size());
    QVERIFY(w.messages.texts.isEmpty());
    QVERIFY(!w.window.link().picBusy());
    // While the fetch ran, no answer reached the terminal.
    QCOMPARE(w.terminal.text(), QString());
}

void TestPictureFetch::longChunkAnswersStillGiveThePictureWhole()
{
    PictureWindow w;
    w.start();
    const QByteArray picture = jpegOfLength(63999, 2);
    w.camera().setPicture(picture);
    w.camera().setChunkAnswerSize(600);

    w.window.unitPage().DownLoadPicSPI();

    const QByteArray file = fileBytes(w.picturePath());
    QCOMPARE(file, expectedChunkedFile(picture, 600));
    QCOMPARE(file.first(picture.size()), picture);
    QCOMPARE(shownImage(w.window.unitPage().Image1), decoded(picture));
    // Answers beyond the buffer were dropped, not written past it.
    QVERIFY(w.window.link().picBytesDropped() > 0);
}

void TestPictureFetch::lostChunkLeavesZerosOnlyWhereItBelongs()
{
    PictureWindow w;
    w.start();
    w.window.link().setReplyTimeout(150ms);
    const QByteArray picture = jpegOfLength(4096, 3);
    w.camera().setPicture(picture);
    w.camera().loseChunk(2);

    w.window.unitPage().DownLoadPicSPI();

    QByteArray expected = picture;
    expected.replace(1024, 512, QByteArray(512, '\0'));
    const QByteArray file = fileBytes(w.picturePath());
    QCOMPARE(file.first(4096), expected);
    QCOMPARE(w.board.commands().count("C:02"), 9);
    QVERIFY(w.messages.texts.isEmpty());
}

void TestPictureFetch::cmd12VariantUsesItsOwnCommands()
{
    PictureWindow w;
    w.start();
    const QByteArray picture = jpegOfLength(5000, 4);
    w.camera().setPicture(picture);

    w.window.unitPage().DownLoadPicCmd12();

    QCOMPARE(w.board.commands(), spiCommands(5000, "C:12#", "C:12"));
    // The request goes out as "C:12 ": its blank stands in the block like the padding.
    QCOMPARE(w.board.received(0x02).last(), QByteArray("C:12 ").leftJustified(128, ' '));
    QCOMPARE(fileBytes(w.picturePath()).first(5000), picture);
    QCOMPARE(shownImage(w.window.unitPage().Image1), decoded(picture));
}

void TestPictureFetch::refusedSizeAnswers_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<QByteArray>>("commands");

    const QList<QByteArray> spi{"C:04", "C:02#"};
    const QList<QByteArray> uart{"C:15#"};
    QTest::newRow("SPI fail1") << Road::Spi << "answer fail1 busy"
                               << "fail1" << spi;
    QTest::newRow("SPI No USB") << Road::Spi << "answer No USB"
                                << "No USB" << spi;
    QTest::newRow("SPI time-out") << Road::Spi << "silent"
                                  << "FAIL" << spi;
    QTest::newRow("SPI answer without header") << Road::Spi << "no header"
                                               << "FAIL" << spi;
    QTest::newRow("SPI no picture") << Road::Spi << "no picture"
                                    << "No Data" << spi;
    QTest::newRow("SPI no number")
        << Road::Spi << "answer x1F0"
        << QStringLiteral("The picture size the board gave, \"x1F0\", is no hexadecimal number.")
        << spi;
    // A box quotes at most 64 characters of an answer, control characters as the terminal
    // shows them.
    const QString noNumber
        = QStringLiteral("The picture size the board gave, \"%1\", is no hexadecimal number.");
    const QString sixtyFour = QLatin1Char('x') + QString(63, u'y');
    QTest::newRow("SPI no number of 64 characters, quoted whole")
        << Road::Spi << "answer " + sixtyFour << noNumber.arg(sixtyFour) << spi;
    QTest::newRow("SPI no number of 65 characters, cut")
        << Road::Spi << "answer " + sixtyFour + u'z' << noNumber.arg(sixtyFour + u'\u2026') << spi;
    const QString controls = QString::fromUtf16(u"ready\x01\t\0\x7f\x81", 10);
    const QString shownControls = QStringLiteral("ready\u2401\t\u2400\u2421\uFFFD");
    QTest::newRow("SPI no number of 63000 characters with controls, cut")
        << Road::Spi << "answer " + controls.repeated(6300)
        << noNumber.arg(shownControls.repeated(6) + QStringLiteral("read\u2026")) << spi;
    QTest::newRow("SPI 65357 bytes")
        << Road::Spi << "picture 65357"
        << QStringLiteral("The picture of 65357 bytes is larger than the 65356 bytes that can be "
                          "fetched; it was "
                          "not fetched.")
        << spi;
    QTest::newRow("UART fail1") << Road::Uart << "answer fail1"
                                << "fail1" << uart;
    QTest::newRow("UART time-out sends no picture request") << Road::Uart << "silent"
                                                            << "FAIL" << uart;
    QTest::newRow("UART no picture") << Road::Uart << "no picture"
                                     << "No Data" << uart;
    QTest::newRow("UART pipe failure") << Road::Uart << "pipe fails"
                                       << "No USB" << QList<QByteArray>{};
}

void TestPictureFetch::refusedSizeAnswers()
{
    QFETCH(Road, road);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    QFETCH(QList<QByteArray>, commands);
    PictureWindow w;
    w.start();
    w.window.link().setReplyTimeout(150ms);
    w.camera().setPicture(jpegOfLength(4096));
    const QByteArray sizeCommand = road == Road::Spi ? "C:02#" : "C:15#";
    if (setup.startsWith(QStringLiteral("answer ")))
        w.camera().setSizeAnswer(setup.mid(7).toLatin1());
    else if (setup == QStringLiteral("silent"))
        w.board.setSilent(sizeCommand);
    else if (setup == QStringLiteral("no header"))
        w.board.setReply(sizeCommand, {"NO :1000"});
    else if (setup == QStringLiteral("no picture"))
        w.camera().setPicture({});
    else if (setup == QStringLiteral("picture 65357"))
        w.camera().setPicture(jpegOfLength(65357));
    else if (setup == QStringLiteral("pipe fails"))
        w.board.failOperation(UsbOp::PreparePipe, usbStatus(0xE0001234u),
                              QStringLiteral("USBPipeOUT"));
    const QImage before = shownImage(w.window.unitPage().Image1);

    if (road == Road::Spi)
        w.window.unitPage().DownLoadPicSPI();
    else
        w.window.unitPage().DownLoadPicUART();

    QCOMPARE(w.messages.texts, QStringList{message});
    QCOMPARE(w.messages.picBusyWhenShown, QList<bool>{false});
    QCOMPARE(w.board.commands(), commands);
    QVERIFY(!QFile::exists(w.picturePath()));
    QCOMPARE(shownImage(w.window.unitPage().Image1), before);
}

void TestPictureFetch::fileThatIsNoPictureShowsThePlaceholder()
{
    PictureWindow w;
    w.start();
    const QByteArray noPicture = QByteArray(3000, 'z');
    w.camera().setPicture(noPicture);

    w.window.unitPage().DownLoadPicSPI();

    QCOMPARE(fileBytes(w.picturePath()).first(3000), noPicture);
    QCOMPARE(shownImage(w.window.unitPage().Image1), placeholderImage());
    QVERIFY(w.messages.texts.isEmpty());
}

void TestPictureFetch::longerEarlierFileKeepsItsTail()
{
    PictureWindow w;
    w.start();
    const QByteArray earlier(70000, '\xAB');
    QFile old(w.picturePath());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(earlier);
    old.close();
    const QByteArray picture = jpegOfLength(4097, 5);
    w.camera().setPicture(picture);

    w.window.unitPage().DownLoadPicSPI();

    const QByteArray file = fileBytes(w.picturePath());
    QCOMPARE(file.size(), 70000);
    QCOMPARE(file.first(FileSize), expectedChunkedFile(picture, 521));
    QCOMPARE(file.sliced(FileSize), earlier.sliced(FileSize));
    QCOMPARE(shownImage(w.window.unitPage().Image1), decoded(picture));
}

void TestPictureFetch::uartFetchTakesTheReadsOfOneWait_data()
{
    QTest::addColumn<SimulatedCamera::UartReads>("reads");
    QTest::newRow("one read of 20000 bytes") << SimulatedCamera::UartReads::One;
    QTest::newRow("two reads finished together") << SimulatedCamera::UartReads::TwoTogether;
}

void TestPictureFetch::uartFetchTakesTheReadsOfOneWait()
{
    QFETCH(SimulatedCamera::UartReads, reads);
    PictureWindow w;
    w.start();
    const QByteArray picture = jpegOfLength(20000, 6);
    w.camera().setPicture(picture);
    w.camera().setUartReads(reads);

    w.window.unitPage().DownLoadPicUART();

    QCOMPARE(w.board.commands(), (QList<QByteArray>{"C:15#", "C:15"}));
    QCOMPARE(w.board.received(0x02).last(), QByteArray("C:15 ").leftJustified(128, ' '));
    // The size answer's copy lies under the picture, which is longer.
    QCOMPARE(fileBytes(w.picturePath()), picture + QByteArray(FileSize - 20000, '\0'));
    QCOMPARE(shownImage(w.window.unitPage().Image1), decoded(picture));
    QVERIFY(w.messages.texts.isEmpty());
    QCOMPARE(w.terminal.text(), QString());
}

void TestPictureFetch::uartReadAfterTheWaitGoesToTheTerminal()
{
    PictureWindow w;
    w.start();
    const QByteArray picture = jpegOfLength(20000, 7);
    w.camera().setPicture(picture);
    w.camera().setUartReads(SimulatedCamera::UartReads::SecondLate, 200);

    w.window.unitPage().DownLoadPicUART();

    const QByteArray first = picture.first(10000);
    const QByteArray late = picture.sliced(10000);
    QCOMPARE(fileBytes(w.picturePath()), first + QByteArray(FileSize - 10000, '\0'));
    QCOMPARE(w.terminal.text(), QString());
    QVERIFY(runEventsUntil([&] { return !w.terminal.text().isEmpty(); }));
    QCOMPARE(w.terminal.text(), ansiToText(late) + QStringLiteral("\r\n"));
    QCOMPARE(fileBytes(w.picturePath()), first + QByteArray(FileSize - 10000, '\0'));
}

void TestPictureFetch::uartPictureLargerThanTheBufferIsCutAndSaysSo()
{
    PictureWindow w;
    w.start();
    // Larger than one read, so it comes in two reads that finish together.
    const QByteArray picture = jpegOfLength(70000, 8);
    w.camera().setPicture(picture);

    w.window.unitPage().DownLoadPicUART();

    QCOMPARE(fileBytes(w.picturePath()), picture.first(FileSize));
    QCOMPARE(w.messages.texts,
             QStringList{QStringLiteral("The picture was cut: it did not fit into 65356 bytes, "
                                        "and its last 4644 bytes were left out.")});
    QCOMPARE(w.messages.picBusyWhenShown, QList<bool>{false});
}

void TestPictureFetch::uartTakesASizeAnswerThatIsNoNumber()
{
    PictureWindow w;
    w.start();
    const QByteArray picture = jpegOfLength(6000, 9);
    w.camera().setPicture(picture);
    w.camera().setSizeAnswer("ready");

    w.window.unitPage().DownLoadPicUART();

    QVERIFY(w.messages.texts.isEmpty());
    QCOMPARE(fileBytes(w.picturePath()).first(6000), picture);
    QCOMPARE(shownImage(w.window.unitPage().Image1), decoded(picture));
}

void TestPictureFetch::fileFailuresAreReported_data()
{
    QTest::addColumn<QString>("programPath");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QList<QByteArray>>("commands");
    // The folder is made before the size is asked for, the file opened before any chunk.
    QTest::newRow("folder under a file") << "/plain/sub"
                                         << "folder" << QList<QByteArray>{"C:04"};
    QTest::newRow("file is a folder") << ""
                                      << "open" << QList<QByteArray>{"C:04", "C:02#"};
    QTest::newRow("disk full") << ""
                               << "write" << spiCommands(4096);
}

void TestPictureFetch::fileFailuresAreReported()
{
    QFETCH(QString, programPath);
    QFETCH(QString, failure);
    QFETCH(QList<QByteArray>, commands);
    PictureWindow w(programPath);
    w.start();
    w.camera().setPicture(jpegOfLength(4096));
    QString message;
    if (failure == QStringLiteral("folder")) {
        QFile plain(w.folder.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        message = QStringLiteral("Cannot create the folder \"%1\": %2")
                      .arg(w.programFolder, reason(ENOTDIR));
    } else if (failure == QStringLiteral("open")) {
        QVERIFY(QDir().mkpath(w.picturePath()));
        message = QStringLiteral("Cannot open \"%1\": %2").arg(w.picturePath(), reason(EISDIR));
    } else {
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), w.picturePath()));
        message = QStringLiteral("Cannot write \"%1\": %2").arg(w.picturePath(), reason(ENOSPC));
    }
    const QImage before = shownImage(w.window.unitPage().Image1);

    w.window.unitPage().DownLoadPicSPI();

    QCOMPARE(w.messages.texts, QStringList{message});
    QCOMPARE(w.messages.picBusyWhenShown, QList<bool>{false});
    QCOMPARE(shownImage(w.window.unitPage().Image1), before);
    QCOMPARE(w.board.commands(), commands);
    QVERIFY(!w.window.link().picBusy());
}

void TestPictureFetch::closingTheWindowDuringAFetchWritesNoFile_data()
{
    QTest::addColumn<bool>("earlierFile");
    QTest::newRow("no earlier file") << false;
    QTest::newRow("earlier file kept as it was") << true;
}

void TestPictureFetch::closingTheWindowDuringAFetchWritesNoFile()
{
    QFETCH(bool, earlierFile);
    PictureWindow w;
    w.start();
    w.window.link().setReplyTimeout(100ms);
    w.camera().setPicture(jpegOfLength(63999));
    // Chunk answers never come, so the fetch is still running when the window closes.
    w.board.setSilent("C:02");
    const QByteArray earlier("earlier picture");
    if (earlierFile) {
        QFile old(w.picturePath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(earlier);
    }
    QTimer::singleShot(300ms, &w.window, [&] { w.window.close(); });

    w.window.unitPage().cmdDwnldPic->click();

    QVERIFY(w.window.link().abandoned());
    QVERIFY(w.board.commands().count("C:02") < 128);
    if (earlierFile)
        QCOMPARE(fileBytes(w.picturePath()), earlier);
    else
        QVERIFY(!QFile::exists(w.picturePath()));
    QVERIFY(w.messages.texts.isEmpty());
}

void TestPictureFetch::buttonsShowTheBoardsPicture_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<QByteArray>>("commands");
    const QByteArray picture = simulatedCameraPicture();
    QTest::newRow("Get Pic SPI") << "Get Pic SPI" << spiCommands(picture.size());
    QTest::newRow("Get Pic UART") << "Get Pic UART" << QList<QByteArray>{"C:15#", "C:15"};
}

void TestPictureFetch::buttonsShowTheBoardsPicture()
{
    QFETCH(QString, button);
    QFETCH(QList<QByteArray>, commands);
    PictureWindow w;
    w.start();
    const QByteArray picture = simulatedCameraPicture();
    QVERIFY(!decoded(picture).isNull());
    w.camera().setPicture(picture);
    UnitPage &page = w.window.unitPage();
    QPushButton *target
        = button == page.cmdDwnldPic->text() ? page.cmdDwnldPic : page.cmdDwnldPicSer;
    QCOMPARE(target->text(), button);

    QTest::mouseClick(target, Qt::LeftButton);

    QCOMPARE(w.board.commands(), commands);
    QCOMPARE(fileBytes(w.picturePath()).first(picture.size()), picture);
    QCOMPARE(shownImage(page.Image1), decoded(picture));
}

void TestPictureFetch::secondClickRunsAfterTheFirst()
{
    PictureWindow w;
    w.start();
    const QByteArray picture = jpegOfLength(4096);
    w.camera().setPicture(picture);
    UnitPage &page = w.window.unitPage();
    // The second click comes while the first fetch waits for an answer.
    QTimer::singleShot(0, &w.window, [&] { page.cmdDwnldPicSer->click(); });

    page.cmdDwnldPic->click();
    QVERIFY(runEventsUntil([&] { return !w.window.actions().running(); }));

    QCOMPARE(w.board.commands(), (spiCommands(4096) + QList<QByteArray>{"C:15#", "C:15"}));
    QCOMPARE(shownImage(page.Image1), decoded(picture));
    QVERIFY(w.messages.texts.isEmpty());
}

QTEST_MAIN(TestPictureFetch)
#include "tst_picture_fetch.moc"
