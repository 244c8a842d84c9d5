/*
 * Checks a window's picture fetch against a simulated board and camera: the chunked SPI and Cmd12
 * fetches, the raw UART fetch, and the size-answer parser PicSizeReply::test. The helpers in the
 * anonymous namespace rebuild what the board must receive and what the file must hold, and plan
 * faults through the board's command hook. Most tests build a PictureWindow, start it, give the
 * camera a picture, start a fetch by calling a UnitPage method or clicking a button, and then
 * check the board's commands, the bytes at picturePath(), Image1, the message boxes and picBusy.
 * EarlierFetch runs a good fetch first, so that a failing test can show the earlier file and image
 * stayed as they were.
 */
#include "support/PictureFixture.h"

#include <pictures/CameraPicture.h>
#include <pictures/PicSizeReply.h>
#include <ui/UnitPage.h>

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Length of the file a chunked fetch writes, and the largest picture length the size check
// accepts: 65356 is 0xFF4C, so "FF4C" fits and "FF4D" (65357) is refused.
constexpr qsizetype FileSize = 65356;

// Picks which fetch a refusedSizeAnswers row drives: DownLoadPicSPI, or DownLoadPicUART.
enum class Road { Spi, Uart };

// What the board receives for a chunked fetch of a picture of `length` bytes.
QList<QByteArray> spiCommands(qsizetype length, const QByteArray &size = "C:02#",
                              const QByteArray &request = "C:02")
{
    QList<QByteArray> commands;
    // Only the default size command comes after "C:04"; the Cmd12 variant passes "C:12#" and gets
    // no "C:04" before it.
    if (size == "C:02#")
        commands.append("C:04");
    // The loop sends length / 512 + 1 requests: 4096 gives 8 + 1 = 9, where the ninth carries no
    // picture byte; 4097 also gives 9; 1500 gives 3; 63999 gives 125; 65356 gives 128.
    commands.append(size);
    // A request's blank is one of the blanks that fill its block.
    for (qsizetype i = 0; i <= length / 512; ++i)
        commands.append(request);
    // Size command first, then one request per chunk, in the order the board must see them.
    return commands;
}

// The file a chunked fetch writes when each answer has `answerSize` bytes: every answer
// copied raw one after the other as far as the buffer reaches, and the picture over them.
QByteArray expectedChunkedFile(const QByteArray &picture, int answerSize)
{
    // Starts from FileSize zero bytes, so bytes that no answer reaches stay zero.
    QByteArray file(FileSize, '\0');
    qsizetype position = 0;
    // Writes an answer at `position` but never past FileSize. `position` still moves on by the
    // whole answer, so once it passes the end the clamp gives a count of 0 and later answers are
    // dropped.
    const auto copy = [&](const QByteArray &answer) {
        // Example with 600-byte answers for 63999 bytes: 12 + 125 * 600 = 75012 bytes would be
        // needed, more than 65356, so the tail of the last answers is cut.
        const qsizetype count = std::clamp<qsizetype>(FileSize - position, 0, answer.size());
        file.replace(position, count, answer.first(count));
        position += answer.size();
    };
    // First the four-byte answer to "C:04".
    copy("OK :");
    // Then the size answer, in upper-case hex padded to four digits: 4096 gives "OK :1000", 20000
    // gives "OK :4E20".
    copy("OK :" + QByteArray::number(picture.size(), 16).toUpper().rightJustified(4, '0'));
    // `<=` adds one more answer after the last full block, as spiCommands does; for 4096 bytes the
    // ninth part is empty and padded to 512 zeros.
    for (qsizetype offset = 0; offset <= picture.size(); offset += 512) {
        QByteArray part = picture.mid(offset, 512);
        part.append(512 - part.size(), '\0');
        // Header, five 0xEE bytes, and 512 picture bytes make 521 bytes, the default answer size.
        // Larger sizes are filled up with 0xDD.
        QByteArray answer = "OK :" + QByteArray(5, '\xEE') + part;
        answer.append(answerSize - answer.size(), '\xDD');
        copy(answer);
    }
    // The picture goes over the raw copies, so the file starts with the picture and, after it,
    // keeps any answer bytes that lie beyond its length. For 4096 bytes and 521-byte answers that
    // is bytes 4096 to 4700.
    file.replace(0, picture.size(), picture);
    return file;
}

// The C library's text for an errno value, used to build the expected file-failure messages;
// fromLocal8Bit because strerror returns text in the locale's encoding.
QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A fetch before the one under test: Image1 shows its picture, and its "downloaded.jpg" stays
// only when `keepFile`. A failed fetch must leave both as they are.
struct EarlierFetch
{
    // Runs a full SPI fetch of a 1500-byte picture before any hook or fault is planned, so none of
    // its requests are counted. Only after it does it clear the board's log and the message
    // records, so verifyFailedFetchLeftAll sees the failed fetch alone. The file and Image1 are
    // snapshotted last, after any removal.
    EarlierFetch(PictureWindow &w, bool keepFile)
        : w(w)
        , keepFile(keepFile)
    {
        w.camera().setPicture(jpegOfLength(1500, 11));
        w.window.unitPage().DownLoadPicSPI();
        if (!keepFile)
            QFile::remove(w.picturePath());
        w.board.clearReceived();
        w.messages.texts.clear();
        w.messages.picBusyWhenShown.clear();
        file = fileBytes(w.picturePath());
        shown = shownImage(w.window.unitPage().Image1);
    }

    // The failed fetch's one box showed with PicBusy false, and nothing the user had changed.
    void verifyFailedFetchLeftAll(const QString &message) const
    {
        // Exactly one box, with the given text: the failure is reported once.
        QCOMPARE(w.messages.texts, QStringList{message});
        // PicBusy was already false while the box showed, and it is still false afterwards.
        QCOMPARE(w.messages.picBusyWhenShown, QList<bool>{false});
        QVERIFY(!w.window.link().picBusy());
        // With the earlier file kept it must be byte for byte the same; without it, the failed
        // fetch must not have made one.
        if (keepFile)
            QCOMPARE(fileBytes(w.picturePath()), file);
        else
            QVERIFY(!QFile::exists(w.picturePath()));
        QCOMPARE(shownImage(w.window.unitPage().Image1), shown);
    }

    // Refers to the window the test owns; the EarlierFetch must not outlive it.
    PictureWindow &w;
    bool keepFile;
    // The bytes at picturePath() taken after the earlier fetch.
    QByteArray file;
    // Image1 as shown after the earlier fetch.
    QImage shown;
};

// Expected box text for a failed chunk; for example chunkFailure(3, 9, "failed: …") gives "The
// picture could not be fetched: chunk 3 of 9 failed: …".
QString chunkFailure(int chunk, int requests, const QString &what)
{
    return QStringLiteral("The picture could not be fetched: chunk %1 of %2 %3.")
        .arg(chunk)
        .arg(requests)
        .arg(what);
}

// How a chunk request goes wrong.
enum class ChunkFault {
    // The camera drops this chunk's answer, so the link waits out its time-out.
    Lost,
    // Preparing "USBPipeOUT" fails while the board stays attached, so the request never reaches
    // the board.
    PipeFails,
    // The board is pulled out just after the previous answer, so the request finds no board.
    NotAttached,
    // The board answers with "NO :" where "OK :" is expected.
    NoHeader,
    // The board is pulled out while the link waits for this request's answer.
    PulledOut,
    // As PulledOut, but the board is plugged in again before the answer is due.
    PulledOutAndBack,
    // The answer is cut to `cutTo` bytes.
    Short
};
// How the board goes away during the raw fetch's picture request.
enum class BoardGone { PulledOut, PulledOutAndBack, PipeFails, NotAttached };

// Status that the planned pipe failures report; the same value is given directly in
// refusedSizeAnswers.
const UsbStatus PipeFailure = usbStatus(0xE0001234u);

// Pulls the board out as soon as the link has taken the answer now on its way, and lets the
// link see the removal at once: the next command finds the board not attached.
void pullOutAfterTheAnswer(PictureWindow &w)
{
    // The link's incoming pipe object: its ReadComplete marks the moment the answer has been
    // taken.
    USBIOCOMObject *answers = w.window.link().linkObject(QStringLiteral("USBPipeIN"));
    // The connection sits in a shared_ptr so the lambda can disconnect itself on its first call;
    // the link's later reads do not pull the board out again.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(answers, &USBIOCOMObject::ReadComplete, &w.window, [&w, once] {
        // Disconnects before the pull-out, so any read during the pull-out cannot fire this slot a
        // second time.
        QObject::disconnect(*once);
        w.board.pullOut();
        // Delivers the queued slot calls of the "USBDevice" object now, so the link learns of the
        // removal before it sends the next command rather than while waiting for its answer.
        QCoreApplication::sendPostedEvents(w.window.link().linkObject(QStringLiteral("USBDevice")),
                                           QEvent::MetaCall);
    });
}

// Makes the chunk request `chunk` (counted from 1) go wrong as `fault` says; a short answer is
// cut to `cutTo` bytes. Every command that reached a board, also one pulled out since, goes to
// `sent`.
void planChunkFault(PictureWindow &w, ChunkFault fault, int chunk, int cutTo,
                    QList<QByteArray> &sent)
{
    // Shared so every copy of the hook lambda counts the same requests.
    auto requests = std::make_shared<int>(0);
    w.board.setCommandHook([&w, &sent, fault, chunk, requests](const QByteArray &command) {
        // Records every command, including those that are not chunk requests, before any check.
        sent.append(command);
        // Only chunk requests count towards `chunk`.
        if (command != "C:02")
            return;
        ++*requests;
        // Armed at the request before, so that its answer still comes.
        if (*requests == chunk - 1 && fault == ChunkFault::PipeFails)
            w.board.failOperation(UsbOp::PreparePipe, PipeFailure, QStringLiteral("USBPipeOUT"));
        if (*requests == chunk - 1 && fault == ChunkFault::NotAttached)
            pullOutAfterTheAnswer(w);
        if (*requests != chunk)
            return;
        // Set while the request itself is being handled, and this request already gets the
        // headerless reply: the chunk-1 row expects the failure at chunk 1.
        if (fault == ChunkFault::NoHeader)
            w.board.setReply("C:02", {"NO :\x01\x02\x03\x04\x05" + QByteArray(512, '\0')});
        // Pulled out once the request has arrived, so the request counts as sent and its answer
        // never comes.
        if (fault == ChunkFault::PulledOut || fault == ChunkFault::PulledOutAndBack) {
            w.board.pullOut();
            if (fault == ChunkFault::PulledOutAndBack)
                w.board.plugIn();
        }
    });
    // The camera counts its chunks from 0, hence chunk - 1.
    if (fault == ChunkFault::Lost)
        w.camera().loseChunk(chunk - 1);
    else if (fault == ChunkFault::Short)
        w.camera().shortenChunk(chunk - 1, cutTo);
}

} // namespace

// A QTest class: each private slot is one test, and each _data slot supplies the rows of the test
// with the same name.
class TestPictureFetch : public QObject
{
    Q_OBJECT

private slots:
    void sizeAnswer_data();
    void sizeAnswer();
    void spiFetchWritesAndShowsThePicture_data();
    void spiFetchWritesAndShowsThePicture();
    void longChunkAnswersStillGiveThePictureWhole();
    void failedChunkEndsTheFetch_data();
    void failedChunkEndsTheFetch();
    void lastRequestWithoutPictureBytesCannotFailTheFetch_data();
    void lastRequestWithoutPictureBytesCannotFailTheFetch();
    void chunkAnswersJustLongEnoughMakeThePicture_data();
    void chunkAnswersJustLongEnoughMakeThePicture();
    void chunkTextThatReadsLikeAFailureIsPicture_data();
    void chunkTextThatReadsLikeAFailureIsPicture();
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
    void uartFetchWhoseBoardWentAwayWritesNoFile_data();
    void uartFetchWhoseBoardWentAwayWritesNoFile();
    void uartTimeOutWithTheBoardAttachedWritesTheFile();
    void fileFailuresAreReported_data();
    void fileFailuresAreReported();
    void closingTheWindowDuringAFetchWritesNoFile_data();
    void closingTheWindowDuringAFetchWritesNoFile();
    void buttonsShowTheBoardsPicture_data();
    void buttonsShowTheBoardsPicture();
    void secondClickRunsAfterTheFirst();
};

// Rows for PicSizeReply::test: the size answer's text, whether the fetch is raw, the expected
// refusal (empty when accepted), and the expected length. Length is 0 in rows where it is not
// checked.
void TestPictureFetch::sizeAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("length");

    // 0xFF4D = 65357, one byte more than FileSize.
    const QString tooLarge = QStringLiteral(
        "The picture of 65357 bytes is larger than the 65356 bytes that can be fetched; it was "
        "not fetched.");
    QTest::newRow("four digits") << "1000" << false << "" << 4096;
    QTest::newRow("lower case digits") << "f9ff" << false << "" << 63999;
    // 0xFF4C = 65356 fills the buffer exactly and is still accepted.
    QTest::newRow("whole buffer fits") << "FF4C" << false << "" << 65356;
    QTest::newRow("one byte more is refused") << "FF4D" << false << tooLarge << 0;
    QTest::newRow("largest four digits refused")
        << "FFFF" << false
        << QStringLiteral("The picture of 65535 bytes is larger than the 65356 bytes that can "
                          "be fetched; it was not fetched.")
        << 0;
    // A length of zero is refused as "No Data", not read as a size.
    QTest::newRow("zero length is no data") << "0000" << false << "No Data" << 0;
    QTest::newRow("zero alone is no data") << "0" << false << "No Data" << 0;
    QTest::newRow("small picture opening with 0") << "0FFF" << false << "" << 4095;
    QTest::newRow("one byte picture") << "0001" << false << "" << 1;
    // At most four hex digits are read, and reading stops at the first character that is not a hex
    // digit: "1000F" gives 0x1000 = 4096, "12G4" gives 0x12 = 18.
    QTest::newRow("text after the digits") << "1000 more" << false << "" << 4096;
    QTest::newRow("a fifth digit is not read") << "1000F" << false << "" << 4096;
    QTest::newRow("short answer gives its digits") << "12" << false << "" << 18;
    QTest::newRow("digits up to a letter") << "12G4" << false << "" << 18;
    QTest::newRow("board refusal") << "fail1 camera busy" << false << "fail1" << 0;
    // "Fail1" is not the refusal "fail1", so its leading hex digits "Fa" are read: 0xFA = 250.
    QTest::newRow("board refusal is case-sensitive") << "Fail1" << false << "" << 0xFA;
    QTest::newRow("pipe failure") << "No USB" << false << "No USB" << 0;
    // Built with an explicit length of 6, so the two NUL characters are part of the answer; the
    // refusal is still "FAIL".
    QTest::newRow("no header or time-out")
        << QString::fromUtf16(u"FAIL\0\0", 6) << false << "FAIL" << 0;
    // The first character must be a hex digit, and the empty answer counts as no number too.
    QTest::newRow("no digit at the start")
        << "x1F0" << false
        << QStringLiteral("The picture size the board gave, \"x1F0\", is no hexadecimal number.")
        << 0;
    QTest::newRow("empty answer")
        << "" << false
        << QStringLiteral("The picture size the board gave, \"\", is no hexadecimal number.") << 0;
    // A raw fetch does not need the length, so it takes text and lengths that the chunked fetch
    // refuses, but it still refuses zero, "fail1" and "FAIL".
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
    // Raw rows ask for LengthUse::NotNeeded, the mode in which the text need not be a number.
    const PicSizeReply::Verdict verdict = PicSizeReply::test(
        answer, raw ? PicSizeReply::LengthUse::NotNeeded : PicSizeReply::LengthUse::Needed);
    QCOMPARE(verdict.refusal, refusal);
    // The length is compared only for accepted rows that need it.
    if (!raw && refusal.isEmpty())
        QCOMPARE(verdict.length, length);
}

// Rows of picture length and expected count of "C:02" requests, following length / 512 + 1.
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
    // A fresh window per row, so no file from an earlier row is present.
    PictureWindow w;
    w.start();
    const QByteArray picture = jpegOfLength(length);
    w.camera().setPicture(picture);

    w.window.unitPage().DownLoadPicSPI();

    QCOMPARE(w.board.commands(), spiCommands(length));
    QCOMPARE(w.board.commands().count("C:02"), requests);
    const QByteArray file = fileBytes(w.picturePath());
    // The file always has FileSize bytes, even for a 1500-byte picture.
    QCOMPARE(file.size(), FileSize);
    QCOMPARE(file.first(length), picture);
    // With 521-byte answers, the file past the picture holds the raw answers laid out as
    // expectedChunkedFile describes.
    QCOMPARE(file, expectedChunkedFile(picture, 521));
    QCOMPARE(shownImage(w.window.unitPage().Image1), decoded(picture));
    // The picture box takes the picture's own size.
    QCOMPARE(w.window.unitPage().Image1->size(), decoded(picture).size());
    QVERIFY(w.messages.texts.isEmpty());
    QVERIFY(!w.window.link().picBusy());
    // While the fetch ran, no answer reached the terminal.
    QCOMPARE(w.terminal.text(), QString());
}

// 600-byte answers overrun the buffer: 12 + 125 * 600 = 75012 bytes against 65356. The picture
// must still come out whole, because each chunk's picture bytes sit at a fixed place in its
// answer.
void TestPictureFetch::longChunkAnswersStillGiveThePictureWhole()
{
    PictureWindow w;
    w.start();
    const QByteArray picture = jpegOfLength(63999, 2);
    w.camera().setPicture(picture);
    // 79 bytes of 0xDD follow each 521-byte answer.
    w.camera().setChunkAnswerSize(600);

    w.window.unitPage().DownLoadPicSPI();

    const QByteArray file = fileBytes(w.picturePath());
    QCOMPARE(file, expectedChunkedFile(picture, 600));
    QCOMPARE(file.first(picture.size()), picture);
    QCOMPARE(shownImage(w.window.unitPage().Image1), decoded(picture));
    // Answers beyond the buffer were dropped, not written past it.
    QVERIFY(w.window.link().picBytesDropped() > 0);
}

// Rows: fault, picture length, failing chunk counted from 1, cut length for Short, how many "C:02"
// reach the board, whether the earlier file is kept, and the expected box text. 60000 bytes give
// 60000 / 512 + 1 = 118 requests.
void TestPictureFetch::failedChunkEndsTheFetch_data()
{
    QTest::addColumn<ChunkFault>("fault");
    QTest::addColumn<int>("length");
    // Counted from 1, as the box counts.
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("cutTo");
    QTest::addColumn<int>("requestsSent");
    QTest::addColumn<bool>("earlierFile");
    QTest::addColumn<QString>("message");

    // The box tells what happened on the link in its own words, and quotes only what the
    // board sent; the test shortens the link's time-out to 0.15 s.
    QTest::newRow("answer lost: the time-out")
        << ChunkFault::Lost << 4096 << 3 << 0 << 3 << false
        << chunkFailure(3, 9, QStringLiteral("failed: no answer came within 0.15 s"));
    // The third request never reaches the board, so only two are sent; a lost answer, by contrast,
    // is sent and counts.
    QTest::newRow("board not attached")
        << ChunkFault::NotAttached << 4096 << 3 << 0 << 2 << true
        << chunkFailure(3, 9, QStringLiteral("failed: the board is not attached"));
    QTest::newRow("command pipe fails with the board attached")
        << ChunkFault::PipeFails << 4096 << 3 << 0 << 2 << true
        << chunkFailure(3, 9, QStringLiteral("failed: the request could not be sent to the board"));
    QTest::newRow("board pulled out at chunk 37 of 118")
        << ChunkFault::PulledOut << 60000 << 37 << 0 << 37 << true
        << chunkFailure(37, 118,
                        QStringLiteral("failed: the board went away while the fetch waited for "
                                       "the answer"));
    QTest::newRow("board pulled out and plugged in again")
        << ChunkFault::PulledOutAndBack << 60000 << 37 << 0 << 37 << false
        << chunkFailure(37, 118,
                        QStringLiteral("failed: the board went away and came back while the "
                                       "fetch waited for the answer"));
    // The quote is cut at 64 characters: "NO :" is 4, the bytes 1 to 5 shown as U+2401 to U+2405
    // make 9, and 55 NULs shown as U+2400 bring it to 64; then the ellipsis.
    QTest::newRow("answer without header, its bytes quoted and cut")
        << ChunkFault::NoHeader << 4096 << 1 << 0 << 1 << false
        << chunkFailure(1, 9,
                        QStringLiteral("failed: the board answered \"NO :\u2401\u2402\u2403\u2404"
                                       "\u2405")
                            + QString(55, u'\u2400')
                            + QStringLiteral("\u2026\" without the header \"OK :\""));
    // The picture is all 'p'; each answer has five bytes 0xEE before its picture bytes.
    QTest::newRow("answer one byte short")
        << ChunkFault::Short << 4096 << 3 << 520 << 3 << true
        << chunkFailure(3, 9,
                        QStringLiteral("was too short: the board answered with 520 bytes where "
                                       "521 were needed, \"OK :")
                            + QString(5, u'\u00EE') + QString(55, u'p')
                            + QStringLiteral("\u2026\""));
    // 4097 bytes leave one byte for chunk 9, so 4 + 5 + 1 = 10 bytes are needed; 9 bytes give the
    // header and the five 0xEE, quoted whole and without an ellipsis.
    QTest::newRow("last chunk without its one byte")
        << ChunkFault::Short << 4097 << 9 << 9 << 9 << false
        << chunkFailure(9, 9,
                        QStringLiteral("was too short: the board answered with 9 bytes where 10 "
                                       "were needed, \"OK :\u00EE\u00EE\u00EE\u00EE\u00EE\""));
    // Four bytes carry only the header.
    QTest::newRow("last chunk of the header alone")
        << ChunkFault::Short << 4097 << 9 << 4 << 9 << false
        << chunkFailure(9, 9,
                        QStringLiteral("was too short: the board answered with 4 bytes where 10 "
                                       "were needed, \"OK :\""));
}

void TestPictureFetch::failedChunkEndsTheFetch()
{
    QFETCH(ChunkFault, fault);
    QFETCH(int, length);
    QFETCH(int, chunk);
    QFETCH(int, cutTo);
    QFETCH(int, requestsSent);
    QFETCH(bool, earlierFile);
    QFETCH(QString, message);
    PictureWindow w;
    w.start();
    // Short time-out so a lost answer fails in 0.15 s, the figure the expected text quotes.
    w.window.link().setReplyTimeout(150ms);
    // Made before planChunkFault, so the earlier fetch runs without the hook and the fault.
    const EarlierFetch earlier(w, earlierFile);
    // All 'p', so a cut answer can be quoted predictably.
    w.camera().setPicture(QByteArray(length, 'p'));
    QList<QByteArray> sent;
    planChunkFault(w, fault, chunk, cutTo, sent);

    // The button path, the same one a user takes.
    w.window.unitPage().cmdDwnldPic->click();

    earlier.verifyFailedFetchLeftAll(message);
    // No chunk is asked for after the one that failed.
    QCOMPARE(sent, (QList<QByteArray>{"C:04", "C:02#"} + QList<QByteArray>(requestsSent, "C:02")));
}

// A 1024-byte picture needs 1024 / 512 + 1 = 3 requests, and the third carries no picture byte, so
// faults planned there must not fail the fetch.
void TestPictureFetch::lastRequestWithoutPictureBytesCannotFailTheFetch_data()
{
    QTest::addColumn<ChunkFault>("fault");
    QTest::addColumn<int>("cutTo");
    QTest::addColumn<int>("requestsSent");
    // A picture of 1024 bytes comes in two chunks; the third request carries nothing.
    QTest::newRow("answer lost") << ChunkFault::Lost << 0 << 3;
    QTest::newRow("answer without header") << ChunkFault::NoHeader << 0 << 3;
    QTest::newRow("answer of the header alone") << ChunkFault::Short << 4 << 3;
    QTest::newRow("empty answer") << ChunkFault::Short << 0 << 3;
    QTest::newRow("board pulled out at the request") << ChunkFault::PulledOut << 0 << 3;
    // The third request never reaches the board, so only two are sent.
    QTest::newRow("board not attached") << ChunkFault::NotAttached << 0 << 2;
    QTest::newRow("command pipe fails") << ChunkFault::PipeFails << 0 << 2;
}

void TestPictureFetch::lastRequestWithoutPictureBytesCannotFailTheFetch()
{
    QFETCH(ChunkFault, fault);
    QFETCH(int, cutTo);
    QFETCH(int, requestsSent);
    PictureWindow w;
    w.start();
    w.window.link().setReplyTimeout(150ms);
    const QByteArray picture = jpegOfLength(1024, 15);
    w.camera().setPicture(picture);
    QList<QByteArray> sent;
    // The fault is planned at chunk 3, the request with no picture bytes.
    planChunkFault(w, fault, 3, cutTo, sent);

    w.window.unitPage().cmdDwnldPic->click();

    QCOMPARE(sent, (QList<QByteArray>{"C:04", "C:02#"} + QList<QByteArray>(requestsSent, "C:02")));
    // No box: the fault at the empty request is not reported.
    QVERIFY(w.messages.texts.isEmpty());
    const QByteArray file = fileBytes(w.picturePath());
    // The whole file is still written, with the picture first.
    QCOMPARE(file.size(), FileSize);
    QCOMPARE(file.first(picture.size()), picture);
    QCOMPARE(shownImage(w.window.unitPage().Image1), decoded(picture));
    QVERIFY(!w.window.link().picBusy());
}

// The shortest answers that still hold every needed picture byte must be accepted.
void TestPictureFetch::chunkAnswersJustLongEnoughMakeThePicture_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("lastAnswerSize");
    // 4097 bytes: the ninth answer needs header, five bytes and one picture byte, 10 in all.
    QTest::newRow("last chunk with its one byte") << 4097 << 10;
    // 4096 bytes: the ninth answer needs only header and five bytes, 9 in all.
    QTest::newRow("empty last chunk of nine bytes") << 4096 << 9;
}

void TestPictureFetch::chunkAnswersJustLongEnoughMakeThePicture()
{
    QFETCH(int, length);
    QFETCH(int, lastAnswerSize);
    PictureWindow w;
    w.start();
    const QByteArray picture = jpegOfLength(length, 12);
    w.camera().setPicture(picture);
    // length / 512 is the camera's index, counted from 0, of the last chunk: 8 for both rows.
    w.camera().shortenChunk(length / 512, lastAnswerSize);

    w.window.unitPage().DownLoadPicSPI();

    QVERIFY(w.messages.texts.isEmpty());
    // The command list is unchanged: a short but sufficient answer brings no retry and no extra
    // request.
    QCOMPARE(w.board.commands(), spiCommands(length));
    QCOMPARE(fileBytes(w.picturePath()).left(length), picture);
    QCOMPARE(shownImage(w.window.unitPage().Image1), decoded(picture));
}

void TestPictureFetch::chunkTextThatReadsLikeAFailureIsPicture_data()
{
    // The five bytes after the header are the board's own; with the picture's first bytes they
    // can spell what DownLoadCommand says of a failure.
    QTest::addColumn<QByteArray>("lead");
    // With the picture's leading 'B', these leads read "FAIL B" and "No USB" right after the
    // header.
    QTest::newRow("FAIL") << QByteArray("FAIL ");
    QTest::newRow("No USB") << QByteArray("No US");
}

void TestPictureFetch::chunkTextThatReadsLikeAFailureIsPicture()
{
    QFETCH(QByteArray, lead);
    PictureWindow w;
    w.start();
    // 400 bytes need 400 / 512 + 1 = 1 request; the leading 'B' completes "No US" into "No USB".
    const QByteArray picture = "B" + QByteArray(399, 'q');
    w.camera().setPicture(picture);
    // 4 + 5 + 400 + 112 = 521 bytes, the normal answer size.
    w.board.setReply("C:02", {"OK :" + lead + picture + QByteArray(512 - 400, '\0')});

    w.window.unitPage().DownLoadPicSPI();

    QVERIFY(w.messages.texts.isEmpty());
    // The picture bytes reach the file at its start even though the answer's text reads like a
    // failure.
    QCOMPARE(fileBytes(w.picturePath()).left(400), picture);
}

void TestPictureFetch::cmd12VariantUsesItsOwnCommands()
{
    PictureWindow w;
    w.start();
    // 5000 bytes need 5000 / 512 + 1 = 10 requests of "C:12".
    const QByteArray picture = jpegOfLength(5000, 4);
    w.camera().setPicture(picture);

    w.window.unitPage().DownLoadPicCmd12();

    // No "C:04" before the size command "C:12#".
    QCOMPARE(w.board.commands(), spiCommands(5000, "C:12#", "C:12"));
    // The request goes out as "C:12 ": its blank stands in the block like the padding.
    QCOMPARE(w.board.received(0x02).last(), QByteArray("C:12 ").leftJustified(128, ' '));
    QCOMPARE(fileBytes(w.picturePath()).first(5000), picture);
    QCOMPARE(shownImage(w.window.unitPage().Image1), decoded(picture));
}

// Rows: road, what to arrange, the one expected box text, and the commands that reach the board. A
// refused size ends the fetch, so SPI sends no "C:02" and UART no "C:15".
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
    // 'x' plus 63 'y' is exactly 64 characters, the most a box quotes whole.
    const QString sixtyFour = QLatin1Char('x') + QString(63, u'y');
    QTest::newRow("SPI no number of 64 characters, quoted whole")
        << Road::Spi << "answer " + sixtyFour << noNumber.arg(sixtyFour) << spi;
    // One more character cuts the quote to the 64 and adds an ellipsis.
    QTest::newRow("SPI no number of 65 characters, cut")
        << Road::Spi << "answer " + sixtyFour + u'z' << noNumber.arg(sixtyFour + u'\u2026') << spi;
    // Ten characters with an explicit length, so the NUL stays in. In a box 0x01 shows as U+2401,
    // NUL as U+2400, 0x7F as U+2421 and 0x81 as U+FFFD, while the tab is kept.
    const QString controls = QString::fromUtf16(u"ready\x01\t\0\x7f\x81", 10);
    const QString shownControls = QStringLiteral("ready\u2401\t\u2400\u2421\uFFFD");
    // Six repeats give 60 characters, then "read" makes 64, and the ellipsis follows.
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
    // Preparing the pipe fails before "C:15#" is sent, so the board receives nothing.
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
    // Short time-out so the silent rows fail quickly.
    w.window.link().setReplyTimeout(150ms);
    w.camera().setPicture(jpegOfLength(4096));
    const QByteArray sizeCommand = road == Road::Spi ? "C:02#" : "C:15#";
    // The text after "answer ", which is 7 characters, becomes the camera's size answer.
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
    // Snapshotted before the fetch so the refusal can be shown to leave Image1 alone.
    const QImage before = shownImage(w.window.unitPage().Image1);

    if (road == Road::Spi)
        w.window.unitPage().DownLoadPicSPI();
    else
        w.window.unitPage().DownLoadPicUART();

    QCOMPARE(w.messages.texts, QStringList{message});
    QCOMPARE(w.messages.picBusyWhenShown, QList<bool>{false});
    QCOMPARE(w.board.commands(), commands);
    // A fresh window has no file, and a refused size must not make one.
    QVERIFY(!QFile::exists(w.picturePath()));
    QCOMPARE(shownImage(w.window.unitPage().Image1), before);
}

void TestPictureFetch::fileThatIsNoPictureShowsThePlaceholder()
{
    PictureWindow w;
    w.start();
    // 3000 bytes that do not decode as an image.
    const QByteArray noPicture = QByteArray(3000, 'z');
    w.camera().setPicture(noPicture);

    w.window.unitPage().DownLoadPicSPI();

    // The bytes are written anyway.
    QCOMPARE(fileBytes(w.picturePath()).first(3000), noPicture);
    // The placeholder image shows, and no box appears.
    QCOMPARE(shownImage(w.window.unitPage().Image1), placeholderImage());
    QVERIFY(w.messages.texts.isEmpty());
}

void TestPictureFetch::longerEarlierFileKeepsItsTail()
{
    PictureWindow w;
    w.start();
    // 70000 bytes, longer than the 65356 a fetch writes.
    const QByteArray earlier(70000, '\xAB');
    QFile old(w.picturePath());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(earlier);
    old.close();
    const QByteArray picture = jpegOfLength(4097, 5);
    w.camera().setPicture(picture);

    w.window.unitPage().DownLoadPicSPI();

    const QByteArray file = fileBytes(w.picturePath());
    // The file is not truncated: the fetch writes its first 65356 bytes over the earlier ones.
    QCOMPARE(file.size(), 70000);
    QCOMPARE(file.first(FileSize), expectedChunkedFile(picture, 521));
    // From byte 65356 on, the earlier 0xAB bytes remain.
    QCOMPARE(file.sliced(FileSize), earlier.sliced(FileSize));
    QCOMPARE(shownImage(w.window.unitPage().Image1), decoded(picture));
}

void TestPictureFetch::uartFetchTakesTheReadsOfOneWait_data()
{
    QTest::addColumn<SimulatedCamera::UartReads>("reads");
    // The camera's picture comes in a single read, or in two reads that both finish within the
    // fetch's wait.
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

    // The size command and one picture request, with no chunks.
    QCOMPARE(w.board.commands(), (QList<QByteArray>{"C:15#", "C:15"}));
    // The picture request goes out as "C:15 " padded with blanks to 128 bytes.
    QCOMPARE(w.board.received(0x02).last(), QByteArray("C:15 ").leftJustified(128, ' '));
    // The size answer's copy lies under the picture, which is longer.
    QCOMPARE(fileBytes(w.picturePath()), picture + QByteArray(FileSize - 20000, '\0'));
    QCOMPARE(shownImage(w.window.unitPage().Image1), decoded(picture));
    QVERIFY(w.messages.texts.isEmpty());
    // No part of the answer leaks to the terminal.
    QCOMPARE(w.terminal.text(), QString());
}

void TestPictureFetch::uartReadAfterTheWaitGoesToTheTerminal()
{
    PictureWindow w;
    w.start();
    const QByteArray picture = jpegOfLength(20000, 7);
    w.camera().setPicture(picture);
    // The second read finishes after the fetch's wait is over, delayed by 200.
    w.camera().setUartReads(SimulatedCamera::UartReads::SecondLate, 200);

    w.window.unitPage().DownLoadPicUART();

    // Only the first 10000 bytes, the first read, belong to the fetch.
    const QByteArray first = picture.first(10000);
    const QByteArray late = picture.sliced(10000);
    QCOMPARE(fileBytes(w.picturePath()), first + QByteArray(FileSize - 10000, '\0'));
    // Right after the fetch the terminal is still empty; the late bytes arrive later.
    QCOMPARE(w.terminal.text(), QString());
    // Runs the event loop until the late read reaches the terminal.
    QVERIFY(runEventsUntil([&] { return !w.terminal.text().isEmpty(); }));
    // The late 10000 bytes reach the terminal as ansiToText renders them, followed by CR LF.
    QCOMPARE(w.terminal.text(), ansiToText(late) + QStringLiteral("\r\n"));
    // The late read changes nothing in the file.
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

    // The file is exactly FileSize bytes and holds the picture's head.
    QCOMPARE(fileBytes(w.picturePath()), picture.first(FileSize));
    // 70000 - 65356 = 4644 bytes were left out, and the box says so.
    QCOMPARE(w.messages.texts,
             QStringList{QStringLiteral("The picture was cut: it did not fit into 65356 bytes, "
                                        "and its last 4644 bytes were left out.")});
    // PicBusy was already false while this box showed.
    QCOMPARE(w.messages.picBusyWhenShown, QList<bool>{false});
}

void TestPictureFetch::uartTakesASizeAnswerThatIsNoNumber()
{
    PictureWindow w;
    w.start();
    const QByteArray picture = jpegOfLength(6000, 9);
    w.camera().setPicture(picture);
    // UART does not need the length, as sizeAnswer's "raw fetch takes any text" row shows, so
    // "ready" does not end the fetch.
    w.camera().setSizeAnswer("ready");

    w.window.unitPage().DownLoadPicUART();

    QVERIFY(w.messages.texts.isEmpty());
    QCOMPARE(fileBytes(w.picturePath()).first(6000), picture);
    QCOMPARE(shownImage(w.window.unitPage().Image1), decoded(picture));
}

void TestPictureFetch::uartFetchWhoseBoardWentAwayWritesNoFile_data()
{
    QTest::addColumn<BoardGone>("gone");
    QTest::addColumn<bool>("earlierFile");
    QTest::addColumn<QList<QByteArray>>("sent");
    QTest::addColumn<QString>("what");
    const QList<QByteArray> both{"C:15#", "C:15"};
    const QList<QByteArray> sizeOnly{"C:15#"};
    // Rows: how the board goes away, whether the earlier file is kept, the commands that reach the
    // board, and the reason quoted in the box. A pulled-out board has received "C:15"; a board not
    // attached and a failing pipe never receive it.
    QTest::newRow("board pulled out")
        << BoardGone::PulledOut << true << both
        << QStringLiteral("the board went away while the fetch waited for the answer");
    // The board that is back cannot tell what the fetch lost meanwhile.
    QTest::newRow("board pulled out and plugged in again")
        << BoardGone::PulledOutAndBack << false << both
        << QStringLiteral("the board went away and came back while the fetch waited for the "
                          "answer");
    QTest::newRow("board not attached") << BoardGone::NotAttached << true << sizeOnly
                                        << QStringLiteral("the board is not attached");
    QTest::newRow("command pipe fails with the board attached")
        << BoardGone::PipeFails << false << sizeOnly
        << QStringLiteral("the request could not be sent to the board");
}

void TestPictureFetch::uartFetchWhoseBoardWentAwayWritesNoFile()
{
    QFETCH(BoardGone, gone);
    QFETCH(bool, earlierFile);
    QFETCH(QList<QByteArray>, sent);
    QFETCH(QString, what);
    PictureWindow w;
    w.start();
    w.window.link().setReplyTimeout(150ms);
    // The earlier fetch runs before the hook is installed, so `received` holds only this fetch's
    // commands.
    const EarlierFetch earlier(w, earlierFile);
    w.camera().setPicture(jpegOfLength(20000, 13));
    QList<QByteArray> received;
    w.board.setCommandHook([&](const QByteArray &command) {
        received.append(command);
        // Armed at the size command, so the picture request "C:15" is the one that cannot be sent.
        if (command == "C:15#" && gone == BoardGone::PipeFails)
            w.board.failOperation(UsbOp::PreparePipe, PipeFailure, QStringLiteral("USBPipeOUT"));
        if (command == "C:15#" && gone == BoardGone::NotAttached)
            pullOutAfterTheAnswer(w);
        // Pulled out once "C:15" has arrived, while the link waits for the picture.
        if (command == "C:15"
            && (gone == BoardGone::PulledOut || gone == BoardGone::PulledOutAndBack)) {
            w.board.pullOut();
            if (gone == BoardGone::PulledOutAndBack)
                w.board.plugIn();
        }
    });

    w.window.unitPage().cmdDwnldPicSer->click();

    // The quoted request carries its blank: "C:15 ".
    earlier.verifyFailedFetchLeftAll(
        QStringLiteral("The picture could not be fetched: the request \"C:15 \" failed: %1.")
            .arg(what));
    // Compares exactly the commands that reached the board, including any sent before it was
    // pulled out.
    QCOMPARE(received, sent);
}

void TestPictureFetch::uartTimeOutWithTheBoardAttachedWritesTheFile()
{
    PictureWindow w;
    w.start();
    // Short time-out so the silent "C:15" ends the wait quickly.
    w.window.link().setReplyTimeout(150ms);
    const EarlierFetch earlier(w, true);
    w.camera().setPicture(jpegOfLength(20000, 14));
    // The board stays attached but never answers the picture request.
    w.board.setSilent("C:15");

    w.window.unitPage().DownLoadPicUART();

    // A time-out with the board attached is not reported as a failure.
    QVERIFY(w.messages.texts.isEmpty());
    // The size answer's copy is all the file holds.
    QCOMPARE(fileBytes(w.picturePath()), "OK :4E20" + QByteArray(FileSize - 8, '\0'));
    // Those bytes are no picture, so the placeholder shows.
    QCOMPARE(shownImage(w.window.unitPage().Image1), placeholderImage());
}

void TestPictureFetch::fileFailuresAreReported_data()
{
    QTest::addColumn<QString>("programPath");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QList<QByteArray>>("commands");
    // The folder is made before the size is asked for, the file opened before any chunk.
    QTest::newRow("folder under a file") << "/plain/sub"
                                         << "folder" << QList<QByteArray>{"C:04"};
    // A folder at the file's path makes opening fail after the size answer and before any chunk.
    QTest::newRow("file is a folder") << ""
                                      << "open" << QList<QByteArray>{"C:04", "C:02#"};
    // Writing fails only after every chunk is in, so all of spiCommands(4096) are sent.
    QTest::newRow("disk full") << ""
                               << "write" << spiCommands(4096);
}

void TestPictureFetch::fileFailuresAreReported()
{
    QFETCH(QString, programPath);
    QFETCH(QString, failure);
    QFETCH(QList<QByteArray>, commands);
    // The row's program path is handed to the window; an empty one leaves the fixture's default.
    PictureWindow w(programPath);
    w.start();
    w.camera().setPicture(jpegOfLength(4096));
    QString message;
    // A plain file named "plain" blocks the folder "/plain/sub" from being made, which gives
    // ENOTDIR.
    if (failure == QStringLiteral("folder")) {
        QFile plain(w.folder.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        message = QStringLiteral("Cannot create the folder \"%1\": %2")
                      .arg(w.programFolder, reason(ENOTDIR));
    } else if (failure == QStringLiteral("open")) {
        // A directory at the picture's path, so opening it as a file fails with EISDIR.
        QVERIFY(QDir().mkpath(w.picturePath()));
        message = QStringLiteral("Cannot open \"%1\": %2").arg(w.picturePath(), reason(EISDIR));
    } else {
        // A symbolic link to the Linux device /dev/full, on which every write fails with ENOSPC.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), w.picturePath()));
        message = QStringLiteral("Cannot write \"%1\": %2").arg(w.picturePath(), reason(ENOSPC));
    }
    // Snapshotted so a file failure can be shown to leave Image1 alone.
    const QImage before = shownImage(w.window.unitPage().Image1);

    w.window.unitPage().DownLoadPicSPI();

    // One box, with the path and the system's own reason.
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
    w.camera().setPicture(jpegOfLength(63999));
    const QByteArray earlier("earlier picture");
    // The earlier file is written in its own block so that QFile's destructor closes it before the
    // fetch starts.
    if (earlierFile) {
        QFile old(w.picturePath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(earlier);
    }
    // The window closes while the fifth chunk's answer is on its way. Every answer comes, so
    // only the closing can end the loop before the 125th request.
    constexpr int RequestsBeforeClosing = 5;
    int requests = 0;
    // Closes the window from within the hook of the fifth chunk request, so that request's answer
    // is still on its way.
    w.board.setCommandHook([&](const QByteArray &command) {
        if (command == "C:02" && ++requests == RequestsBeforeClosing)
            w.window.close();
    });

    w.window.unitPage().cmdDwnldPic->click();
    // Lets any queued work after the closing run before the checks.
    settleEvents();

    // Exactly five requests: none is sent after the window closed.
    QCOMPARE(w.board.commands().count("C:02"), RequestsBeforeClosing);
    // The link marks the fetch as abandoned.
    QVERIFY(w.window.link().abandoned());
    // An abandoned fetch neither writes nor removes the file.
    if (earlierFile)
        QCOMPARE(fileBytes(w.picturePath()), earlier);
    else
        QVERIFY(!QFile::exists(w.picturePath()));
    // Closing is not reported as a failure.
    QVERIFY(w.messages.texts.isEmpty());
}

void TestPictureFetch::buttonsShowTheBoardsPicture_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<QByteArray>>("commands");
    // The simulated camera's own picture, so the SPI row expects as many requests as its size
    // gives.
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
    // The picture must decode, or comparing images would prove nothing.
    QVERIFY(!decoded(picture).isNull());
    w.camera().setPicture(picture);
    UnitPage &page = w.window.unitPage();
    // Picks the button by its label; the QCOMPARE below checks that the label really is the row's.
    QPushButton *target
        = button == page.cmdDwnldPic->text() ? page.cmdDwnldPic : page.cmdDwnldPicSer;
    QCOMPARE(target->text(), button);

    // A real mouse click, not click(), so the button's signal path is exercised.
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
    // Waits until the window's actions have finished running.
    QVERIFY(runEventsUntil([&] { return !w.window.actions().running(); }));

    // The UART commands come only after every SPI command: the second click waited for the first
    // fetch instead of interleaving with it.
    QCOMPARE(w.board.commands(), (spiCommands(4096) + QList<QByteArray>{"C:15#", "C:15"}));
    // Both fetches bring the same picture, so Image1 shows it either way.
    QCOMPARE(shownImage(page.Image1), decoded(picture));
    QVERIFY(w.messages.texts.isEmpty());
}

// Builds the Qt application and runs every test slot of TestPictureFetch.
QTEST_MAIN(TestPictureFetch)
#include "tst_picture_fetch.moc"
