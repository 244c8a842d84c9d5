/*
 * Qt Test suite for the picture browser page. It checks how a stored picture's file name is split
 * into fields and trigger texts, and which files and folders the lists offer. It checks what the
 * labels and picture box show after a selection or a folder, drive or tab change. It also checks
 * that reading a picture stays bounded in memory, time and side effects. Most tests build a
 * Browser, write files into its program folder, re-enter the page by switching to tab 0 and back
 * to tab 1 so the list is read again, then click a name. The helpers above the class build JPEGs
 * of known content, count kernel open events, free a reader blocked on a FIFO, and measure whether
 * a label shows its text whole.
 */
#include "support/GeneratedJpeg.h"
#include "support/PictureFixture.h"

#include <pictures/StoredPictureName.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <ui/DiskPage.h>
#include <ui/FolderLists.h>
#include <ui/Twips.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImageReader>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A full-length stored picture's name: serial number, picture number, date, time, trigger,
// taxi number and user text at their places.
QString storedName(QChar trigger = u'2',
                   const QString &taxiNumber = QStringLiteral("TAXI-7701-AMSTERDAM_"),
                   const QString &userText = QStringLiteral("user text of twenty."))
{
    // Field places, counted from 0: serial 0–7, underscore, number 9–16, underscore, date 18–25,
    // underscore, time 27–32, three underscores, trigger at 36, five underscores, taxi number
    // 42–61, underscore, user text 63–82. That gives 83 characters before the extension.
    const QString name = QStringLiteral("SN123456") + u'_' + QStringLiteral("00000042") + u'_'
                         + QStringLiteral("20240315") + u'_' + QStringLiteral("134509")
                         + QStringLiteral("___") + trigger + QStringLiteral("_____") + taxiNumber
                         + u'_' + userText;
    // Holds only for the default lengths: a taxi number or user text that is not 20 characters
    // long changes the total. Q_ASSERT checks this in debug builds only.
    Q_ASSERT(name.size() == 83);
    return name + QStringLiteral(".jpg");
}

// Replaces any existing file. If the open fails, QVERIFY records the failure and returns from this
// helper only, so the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The ways back to a folder the browser already shows.
enum Revisit { TabAgain, EnteredAgain, FolderOpenedAgain };

// A picture whose quarters are red, green, blue and white, clockwise from the top left.
QByteArray quarteredJpeg(QSize size, bool progressive)
{
    QImage image(size, QImage::Format_RGB32);
    // Halves round down, and the right and bottom quarters take what is left. A width of 101 gives
    // a left quarter 50 wide and a right one 51 wide.
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    QPainter painter(&image);
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, size.width() - w, h, Qt::green);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::blue);
    painter.fillRect(0, h, w, size.height() - h, Qt::white);
    painter.end();
    return jpegWrittenByQt(image, progressive);
}

// Whether `image` shows the quarters of quarteredJpeg at their places.
bool showsQuarters(const QImage &image)
{
    // Samples at the centre of each quarter, away from the edges where JPEG blocks blend the
    // colours. A difference under 40 on each channel allows for compression loss and scaling.
    const auto near = [&](double x, double y, QColor expected) {
        const QColor seen = image.pixelColor(int(image.width() * x), int(image.height() * y));
        return std::abs(seen.red() - expected.red()) < 40
               && std::abs(seen.green() - expected.green()) < 40
               && std::abs(seen.blue() - expected.blue()) < 40;
    };
    return near(0.25, 0.25, Qt::red) && near(0.75, 0.25, Qt::green) && near(0.75, 0.75, Qt::blue)
           && near(0.25, 0.75, Qt::white);
}

// Opens the write end of a FIFO once `after` has passed, unless destroyed first: a reader that
// blocked opening the FIFO goes on, so a browser that blocks cannot hang the suite.
class FifoRelease
{
public:
    // The thread works as a stoppable sleep. jthread's destructor requests a stop and joins, so a
    // FifoRelease destroyed before `after` ends the wait at once and opens nothing.
    FifoRelease(const QString &fifo, std::chrono::milliseconds after)
        : m_thread([path = QFile::encodeName(fifo), after](std::stop_token stop) {
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            // The predicate never holds, so the wait ends only when `after` runs out or a stop is
            // requested through the token. The local mutex and condition variable serve nothing
            // else.
            wake.wait_for(lock, stop, after, [] { return false; });
            if (stop.stop_requested())
                return;
            // Without a blocked reader this fails, and nothing waits.
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        })
    {}

private:
    // Owning the jthread ties the thread's life to this object, so the test cannot end while the
    // thread still runs.
    std::jthread m_thread;
};

// The times a file is opened, by anyone, as the kernel reports them.
class OpenWatch
{
public:
    // Watches only IN_OPEN. IN_NONBLOCK makes read() fail once no events are queued, instead of
    // blocking, and that failure ends the loop in opens().
    explicit OpenWatch(const QString &path)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // False when either inotify_init1 or inotify_add_watch fails; tests check this before
        // relying on the counts.
        m_watching = m_fd >= 0
                     && ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN)
                            >= 0;
    }
    // Closing the descriptor also drops the watch. Copying is deleted so that the descriptor is
    // closed exactly once.
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    bool watching() const { return m_watching; }

    // The opens reported since the last call.
    int opens()
    {
        // Aligned so that the cast to inotify_event below is valid. One read can return several
        // events; each is a header followed by `len` name bytes, which are 0 for a watch on the
        // file itself.
        alignas(inotify_event) char events[4096];
        int count = 0;
        ssize_t length;
        // Reads until the queue is empty, so every event reported so far is counted and consumed.
        // A later call therefore sees only opens made after this one.
        while ((length = ::read(m_fd, events, sizeof events)) > 0) {
            for (const char *at = events; at < events + length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                if (event->mask & IN_OPEN)
                    ++count;
                // Steps over the header and its name bytes to the next event in the buffer.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    // Negative when inotify_init1 failed. Reads on it then fail at once, and opens() returns 0.
    int m_fd;
    bool m_watching = false;
};

// Whether the label shows its text whole, by the label's own measure of it in its font, margins
// and wrap: within its width on one line, or, when it wraps, in lines as wide as it and no
// taller together than it.
bool showsWhole(const QLabel *label)
{
    // Without wrap, the size hint already includes margins and indent, so one width comparison
    // settles it.
    if (!label->wordWrap())
        return label->sizeHint().width() <= label->width();
    const int margin = label->margin();
    // The area the text may use: the contents rectangle shrunk by the label's margin on every
    // side.
    const QRect box = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    // Lays the text out wrapped in that width. A single word wider than the box makes the bounding
    // width exceed it, even though wrapping cannot break the word.
    const QRect lines = label->fontMetrics().boundingRect(
        box, int(label->alignment()) | Qt::TextWordWrap, label->text());
    // Both must hold: no line spills sideways, and the height the label needs at its own width
    // fits its actual height.
    return lines.width() <= box.width() && label->heightForWidth(label->width()) <= label->height();
}

// The same in another font, tried on the label itself.
bool showsWholeIn(QLabel *label, const QFont &font)
{
    // Puts the label's own font back afterwards, so the check leaves the label as it found it.
    const QFont shown = label->font();
    label->setFont(font);
    const bool whole = showsWhole(label);
    label->setFont(shown);
    return whole;
}

struct Browser : PictureWindow
{
    // Each test gets a started window on the disk page, which is tab index 1; tab 0 is the page
    // the tests switch to and back from.
    Browser()
    {
        start();
        window.TabStrip1->setCurrentIndex(1);
    }
    DiskPage &page() { return window.diskPage(); }
    // Selects a name in the file list as the user does.
    void select(const QString &name)
    {
        // The name must match exactly one item. The click lands at the centre of that item's
        // rectangle in the viewport, so the page reacts through its own selection handling, as it
        // would for a user.
        const QList<QListWidgetItem *> items = page().File1->findItems(name, Qt::MatchExactly);
        QVERIFY(items.size() == 1);
        QListWidget *list = page().File1;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.first()).center());
    }
    // Names in the list's own order, which the tests compare whole.
    QStringList files()
    {
        QStringList names;
        for (int i = 0; i < window.diskPage().File1->count(); ++i)
            names.append(window.diskPage().File1->item(i)->text());
        return names;
    }
    // The names of the subfolders that the folder list offers.
    QStringList subfolders()
    {
        QStringList names;
        // Each Dir1 item keeps its full path under Qt::UserRole. An entry counts only when its
        // parent is the current folder and it is not that folder itself, which leaves out the
        // ancestors the list also shows.
        const QString current = QFileInfo(page().Dir1->path()).absoluteFilePath();
        for (int i = 0; i < page().Dir1->count(); ++i) {
            const QFileInfo entry(page().Dir1->item(i)->data(Qt::UserRole).toString());
            if (entry.absolutePath() == current && entry.absoluteFilePath() != current)
                names.append(entry.fileName());
        }
        return names;
    }
    // Writes a file into the program's folder and enters the page, so that the list shows it.
    void add(const QString &name, const QByteArray &bytes)
    {
        // The tab switch away and back re-enters the page, which lists the folder again, so the
        // new file appears.
        writeFile(QDir(programFolder).filePath(name), bytes);
        window.TabStrip1->setCurrentIndex(0);
        window.TabStrip1->setCurrentIndex(1);
    }
    // Image2's size in device pixels.
    QSize boxPixels()
    {
        // Logical size times the device pixel ratio: a 400 x 300 box at ratio 1.5 is 600 x 450
        // pixels, the size pictures are read at.
        return (QSizeF(page().Image2->size()) * page().Image2->devicePixelRatioF()).toSize();
    }
    QStringList labels()
    {
        DiskPage &p = page();
        // The order is serial, number, date, time, trigger text, taxi number, user text, matching
        // the `labels` columns in the data rows.
        return {p.txtBRSerialNumber->text(), p.TxtBrNumber->text(),   p.TxtBrDate->text(),
                p.TxtBrTime->text(),         p.txtBrTrigType->text(), p.txtBRTaxiNumber->text(),
                p.txtBRUserString->text()};
    }
};

} // namespace

// QtTest runs each test slot once per row that its `_data` slot adds, with QFETCH reading that
// row's columns.
class TestPictureBrowser : public QObject
{
    Q_OBJECT

private slots:
    void nameFields_data();
    void nameFields();
    void triggerTexts_data();
    void triggerTexts();
    void triggerTextsAreLookedUpAtEachCall();
    void listsJpgFilesWithoutRegardToCase();
    void selectedFileShowsItsFieldsAndPicture_data();
    void selectedFileShowsItsFieldsAndPicture();
    void fileThatIsNoPictureShowsThePlaceholderSilently();
    void folderChangeEmptiesFiveLabels();
    void shownFileStaysWhenNothingChanges_data();
    void shownFileStaysWhenNothingChanges();
    void pageEntryReturnsToTheProgramFolder_data();
    void pageEntryReturnsToTheProgramFolder();
    void driveChangeOpensTheDrivesFolder();
    void unreadableDriveLeavesTheListsAndShowsTheFileAgain();
    void repointingSkipsWhatFails();
    void fieldTextsShowWholeInTheirLabels_data();
    void fieldTextsShowWholeInTheirLabels();
    void jpgLinkToAFifoShowsThePlaceholderAtOnce();
    void pictureIsReadAtTheBoxSize_data();
    void pictureIsReadAtTheBoxSize();
    void pictureThatWouldTakeTheDecoderLongIsNoPicture_data();
    void pictureThatWouldTakeTheDecoderLongIsNoPicture();
    void pictureIsReadAgainWhenTheBoxGrowsPastIt_data();
    void pictureIsReadAgainWhenTheBoxGrowsPastIt();
    void labelsLieOverThePicture_data();
    void labelsLieOverThePicture();
    void listsAndPictureAreNamedAndPlaced();
};

void TestPictureBrowser::nameFields_data()
{
    QTest::addColumn<QString>("name");
    // The trigger code is kept out of this list and checked as a number in its own column.
    QTest::addColumn<QStringList>("fields"); // serial, number, date, time, taxi, user
    QTest::addColumn<int>("trigger");
    // Fields are cut at fixed places regardless of content: "readfile" fills the serial. The
    // number starts at index 9 and gets only "jpg", because the name ends there. The empty date
    // and time parts still get their separators.
    QTest::newRow("readfile.jpg") << "readfile.jpg"
                                  << QStringList{"readfile", "jpg", "//", "::", "", ""} << 0;
    // Index 8 ('e') falls between the serial and the number and is dropped, so the number is
    // "d.jpg".
    QTest::newRow("downloaded.jpg")
        << "downloaded.jpg" << QStringList{"download", "d.jpg", "//", "::", "", ""} << 0;
    QTest::newRow("full length") << storedName() << QStringList{"SN123456",
                                                                "00000042",
                                                                "15/03/2024",
                                                                "13:45:09",
                                                                "TAXI-7701-AMSTERDAM_",
                                                                "user text of twenty."}
                                 << 2;
    // A letter where the trigger digit stands gives code 0.
    QTest::newRow("letter as trigger") << storedName(u'x') << QStringList{"SN123456",
                                                                          "00000042",
                                                                          "15/03/2024",
                                                                          "13:45:09",
                                                                          "TAXI-7701-AMSTERDAM_",
                                                                          "user text of twenty."}
                                       << 0;
    // The date field gets the 8 characters "2024031.", whose last two become the day:
    // "1./03/2024". The time starts at index 27 with the "pg" left of the extension, so it reads
    // "pg::". Index 36 does not exist, so the trigger is 0.
    QTest::newRow("name ends inside the date")
        << "SN123456_00000042_2024031.jpg"
        << QStringList{"SN123456", "00000042", "1./03/2024", "pg::", "", ""} << 0;
    // An empty name still yields the separators of the date and time.
    QTest::newRow("empty name") << "" << QStringList{"", "", "//", "::", "", ""} << 0;
}

void TestPictureBrowser::nameFields()
{
    QFETCH(QString, name);
    QFETCH(QStringList, fields);
    QFETCH(int, trigger);
    const StoredPictureName read = StoredPictureName::fromFileName(name);
    QCOMPARE((QStringList{read.serialNumber, read.pictureNumber, read.date, read.time,
                          read.taxiNumber, read.userText}),
             fields);
    QCOMPARE(read.triggerCode, trigger);
}

void TestPictureBrowser::triggerTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "No Trigger";
    QTest::newRow("1") << 1 << "Door Open";
    QTest::newRow("2") << 2 << "Emergency Button";
    QTest::newRow("3") << 3 << "Meter Button";
    QTest::newRow("4") << 4 << "Internal Alarm";
    QTest::newRow("5") << 5 << "Multi-USB";
    QTest::newRow("6") << 6 << "Door Close";
    QTest::newRow("7") << 7 << "Serial";
    QTest::newRow("8") << 8 << "Toplight ON";
    QTest::newRow("9") << 9 << "Toplight OFF";
    QTest::newRow("10") << 10 << "Unknown Trigger";
    QTest::newRow("-1") << -1 << "Unknown Trigger";
    QTest::newRow("largest") << 32767 << "Unknown Trigger";
    QTest::newRow("smallest") << -32768 << "Unknown Trigger";
}

void TestPictureBrowser::triggerTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    // LangBase is shared global state: every test that depends on it sets it before use, since the
    // test order does not reset it.
    LangBase = 100;
    // Codes are passed as qint16, so the rows at 32767 and -32768 cover both ends of its range.
    QCOMPARE(TriggerType(static_cast<qint16>(code)), text);
}

void TestPictureBrowser::triggerTextsAreLookedUpAtEachCall()
{
    // With another base the table has no rows at these ids; the fixed texts stay.
    LangBase = 0;
    // With base 0 the table has no texts for codes 0, 2 and 10, so they come back empty, while
    // code 1's text does not come from the table. Setting the base back to 100 below and getting
    // the texts again shows that each call reads the current base.
    QCOMPARE(TriggerType(0), QString());
    QCOMPARE(TriggerType(2), QString());
    QCOMPARE(TriggerType(10), QString());
    QCOMPARE(TriggerType(1), QStringLiteral("Door Open"));
    LangBase = 100;
    QCOMPARE(TriggerType(0), QStringLiteral("No Trigger"));
    QCOMPARE(TriggerType(2), QStringLiteral("Emergency Button"));
}

void TestPictureBrowser::listsJpgFilesWithoutRegardToCase()
{
    Browser b;
    const QDir folder(b.programFolder);
    // Covers upper, lower and mixed case extensions, another extension, a bare "jpg" with no dot,
    // a double extension and a hidden dot-file.
    for (const char *name :
         {"b.jpg", "PICTURE.JPG", "a.Jpg", "c.png", "jpg", "d.jpg.txt", ".e.jpg"})
        writeFile(folder.filePath(QString::fromLatin1(name)), "x");
    // A folder whose name ends in ".jpg" must not appear in the file list.
    QVERIFY(folder.mkdir(QStringLiteral("folder.jpg")));

    b.window.TabStrip1->setCurrentIndex(0);
    b.window.TabStrip1->setCurrentIndex(1);

    // Only regular, non-hidden files ending in ".jpg" in any case, sorted without regard to case,
    // so "a.Jpg" comes before "PICTURE.JPG".
    QCOMPARE(b.files(), (QStringList{"a.Jpg", "b.jpg", "PICTURE.JPG"}));
    QCOMPARE(b.page().File1->selectionMode(), QAbstractItemView::SingleSelection);
}

void TestPictureBrowser::selectedFileShowsItsFieldsAndPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("emergency button") << storedName(u'2')
                                      << QStringList{"SN123456",
                                                     "00000042",
                                                     "15/03/2024",
                                                     "13:45:09",
                                                     "Emergency Button",
                                                     "TAXI-7701-AMSTERDAM_",
                                                     "user text of twenty."};
    QTest::newRow("nine shows Toplight OFF") << storedName(u'9')
                                             << QStringList{"SN123456",
                                                            "00000042",
                                                            "15/03/2024",
                                                            "13:45:09",
                                                            "Toplight OFF",
                                                            "TAXI-7701-AMSTERDAM_",
                                                            "user text of twenty."};
    QTest::newRow("letter shows no trigger") << storedName(u'Q')
                                             << QStringList{"SN123456",
                                                            "00000042",
                                                            "15/03/2024",
                                                            "13:45:09",
                                                            "No Trigger",
                                                            "TAXI-7701-AMSTERDAM_",
                                                            "user text of twenty."};
    // "PICTURE." fills the serial's 8 places. Index 8 ('J') is skipped, so the number is "PG". A
    // code of 0 shows "No Trigger" rather than an empty label.
    QTest::newRow("upper-case extension")
        << "PICTURE.JPG" << QStringList{"PICTURE.", "PG", "//", "::", "No Trigger", "", ""};
    QTest::newRow("downloaded.jpg")
        << "downloaded.jpg" << QStringList{"download", "d.jpg", "//", "::", "No Trigger", "", ""};
}

void TestPictureBrowser::selectedFileShowsItsFieldsAndPicture()
{
    QFETCH(QString, name);
    QFETCH(QStringList, labels);
    Browser b;
    // The bytes are kept so that the shown image can be compared with the same bytes decoded
    // directly.
    const QByteArray picture = jpegOfLength(5000, 11);
    writeFile(QDir(b.programFolder).filePath(name), picture);
    b.window.TabStrip1->setCurrentIndex(0);
    b.window.TabStrip1->setCurrentIndex(1);

    b.select(name);

    QCOMPARE(b.labels(), labels);
    QCOMPARE(shownImage(b.page().Image2), decoded(picture));
    // The box stretches the picture over its whole area.
    QVERIFY(b.page().Image2->hasScaledContents());
    // No message was raised for a valid picture.
    QVERIFY(b.messages.texts.isEmpty());
}

void TestPictureBrowser::fileThatIsNoPictureShowsThePlaceholderSilently()
{
    Browser b;
    // A real picture is shown first, so the placeholder seen later proves the box was changed by
    // the second selection.
    writeFile(QDir(b.programFolder).filePath(QStringLiteral("a.jpg")), jpegOfLength(5000));
    writeFile(QDir(b.programFolder).filePath(storedName()), "no picture");
    b.window.TabStrip1->setCurrentIndex(0);
    b.window.TabStrip1->setCurrentIndex(1);
    b.select(QStringLiteral("a.jpg"));
    QVERIFY(shownImage(b.page().Image2) != placeholderImage());

    b.select(storedName());

    // The fields still come from the name even though the content is not a picture.
    QCOMPARE(b.labels().at(0), QStringLiteral("SN123456"));
    QCOMPARE(b.labels().at(4), QStringLiteral("Emergency Button"));
    QCOMPARE(shownImage(b.page().Image2), placeholderImage());
    QVERIFY(b.messages.texts.isEmpty());
}

void TestPictureBrowser::folderChangeEmptiesFiveLabels()
{
    Browser b;
    const QDir folder(b.programFolder);
    writeFile(folder.filePath(storedName()), jpegOfLength(5000));
    QVERIFY(folder.mkdir(QStringLiteral("older")));
    writeFile(folder.filePath(QStringLiteral("older/x.jpg")), jpegOfLength(5000));
    b.window.TabStrip1->setCurrentIndex(0);
    b.window.TabStrip1->setCurrentIndex(1);
    b.select(storedName());

    DirListBox *dir = b.page().Dir1;
    // Matched by ending because the item's text may carry leading indentation.
    const QList<QListWidgetItem *> older
        = dir->findItems(QStringLiteral("older"), Qt::MatchEndsWith);
    QCOMPARE(older.size(), 1);
    // Emitting itemActivated directly stands in for the user opening the folder.
    emit dir->itemActivated(older.first());

    QCOMPARE(dir->path(), folder.filePath(QStringLiteral("older")));
    QCOMPARE(b.files(), QStringList{"x.jpg"});
    // Listing the new folder leaves no file selected.
    QCOMPARE(b.page().File1->fileName(), QString());
    // The taxi number and the user text stay from the file shown before.
    QCOMPARE(b.labels(),
             (QStringList{"", "", "", "", "", "TAXI-7701-AMSTERDAM_", "user text of twenty."}));
    QCOMPARE(shownImage(b.page().Image2), placeholderImage());
}

void TestPictureBrowser::shownFileStaysWhenNothingChanges_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("staysSelected");
    // Page entry lists the files anew, without a selection, but changes no folder.
    QTest::newRow("Disk chosen again") << int(TabAgain) << true;
    QTest::newRow("page entered again from Unit") << int(EnteredAgain) << false;
    QTest::newRow("current folder opened again") << int(FolderOpenedAgain) << true;
}

void TestPictureBrowser::shownFileStaysWhenNothingChanges()
{
    QFETCH(int, way);
    QFETCH(bool, staysSelected);
    Browser b;
    const QByteArray picture = jpegOfLength(5000, 13);
    writeFile(QDir(b.programFolder).filePath(storedName()), picture);
    b.window.TabStrip1->setCurrentIndex(0);
    b.window.TabStrip1->setCurrentIndex(1);
    b.select(storedName());
    const QStringList shown = b.labels();
    QCOMPARE(shown.at(0), QStringLiteral("SN123456"));

    QTabBar *tabs = b.window.TabStrip1->tabBar();
    // Clicks through the tab bar, so the page sees the same signals a user's click gives. Clicking
    // the tab that is already current is the TabAgain case.
    const auto clickTab = [&](int index) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    };
    DirListBox *dir = b.page().Dir1;
    switch (way) {
    case TabAgain:
        clickTab(1);
        break;
    case EnteredAgain:
        clickTab(0);
        clickTab(1);
        break;
    case FolderOpenedAgain: {
        // The program folder must be the current item, so that the double click opens the folder
        // already shown.
        QCOMPARE(dir->currentItem()->text().trimmed(), QFileInfo(b.programFolder).fileName());
        const QPoint at = dir->visualItemRect(dir->currentItem()).center();
        QSignalSpy opened(dir, &QListWidget::itemActivated);
        // A double click: press and release, then the second press and its release.
        QTest::mouseClick(dir->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(dir->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(dir->viewport(), Qt::LeftButton, {}, at);
        // Exactly one activation, so the folder was opened again once and not repeatedly.
        QCOMPARE(opened.count(), 1);
        break;
    }
    }
    // Lets queued events run before the checks, so any late reaction to the clicks would show.
    settleEvents();

    QCOMPARE(dir->path(), b.programFolder);
    QCOMPARE(b.labels(), shown);
    QCOMPARE(shownImage(b.page().Image2), decoded(picture));
    // Only re-entering the page drops the selection; the labels and picture stay either way.
    QCOMPARE(b.page().File1->fileName(), staysSelected ? storedName() : QString());
}

void TestPictureBrowser::pageEntryReturnsToTheProgramFolder_data()
{
    QTest::addColumn<bool>("otherDrive");
    QTest::newRow("after another folder") << false;
    QTest::newRow("after another drive") << true;
}

void TestPictureBrowser::pageEntryReturnsToTheProgramFolder()
{
    QFETCH(bool, otherDrive);
    Browser b;
    const QDir folder(b.programFolder);
    QVERIFY(folder.mkdir(QStringLiteral("elsewhere")));
    writeFile(folder.filePath(QStringLiteral("here.jpg")), "x");
    QTemporaryDir drive;
    if (otherDrive) {
        // The second drive is a fresh temporary folder. Key_Down moves the list from "/" to it,
        // which opens that drive's root.
        b.page().Drive1->setDrives({QStringLiteral("/"), drive.path() + u'/'});
        QTest::keyClick(b.page().Drive1, Qt::Key_Down);
        QCOMPARE(b.page().Dir1->path(), drive.path() + u'/');
    } else {
        b.page().Dir1->setPath(folder.filePath(QStringLiteral("elsewhere")));
    }
    // Neither the new folder nor the temporary drive holds a ".jpg", so the list shows the page
    // has left the program folder.
    QCOMPARE(b.files(), QStringList{});

    // Started from its own folder, as the program usually is: the drive taken back opens there.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(b.programFolder));
    b.window.TabStrip1->setCurrentIndex(0);
    b.window.TabStrip1->setCurrentIndex(1);
    QVERIFY(QDir::setCurrent(before));

    // Entering the page resets the picture folder, both lists, the pattern and the drive together.
    QCOMPARE(b.page().picFolder(), b.programFolder);
    QCOMPARE(b.page().Dir1->path(), b.programFolder);
    QCOMPARE(b.page().File1->path(), b.programFolder);
    QCOMPARE(b.page().File1->pattern(), QStringLiteral("*.jpg"));
    QCOMPARE(b.page().Drive1->drive(), QStringLiteral("/"));
    QCOMPARE(b.files(), QStringList{"here.jpg"});
}

void TestPictureBrowser::driveChangeOpensTheDrivesFolder()
{
    Browser b;
    QTemporaryDir other;
    const QByteArray picture = jpegOfLength(5000, 12);
    writeFile(QDir(other.path()).filePath(QStringLiteral("on the drive.jpg")), picture);
    // A drive's root ends in its separator, so the picture's path holds two in a row.
    DriveListBox *drives = b.page().Drive1;
    drives->setDrives({QStringLiteral("/"), other.path() + u'/'});

    // The key press goes to the focused list, so the drive list is given focus first.
    drives->setFocus();
    QTest::keyClick(drives, Qt::Key_Down);

    QCOMPARE(drives->drive(), other.path() + u'/');
    QCOMPARE(b.page().Dir1->path(), other.path() + u'/');
    QCOMPARE(b.files(), QStringList{"on the drive.jpg"});
    b.select(QStringLiteral("on the drive.jpg"));
    QCOMPARE(shownImage(b.page().Image2), decoded(picture));
}

void TestPictureBrowser::unreadableDriveLeavesTheListsAndShowsTheFileAgain()
{
    Browser b;
    writeFile(QDir(b.programFolder).filePath(storedName()), jpegOfLength(5000));
    b.window.TabStrip1->setCurrentIndex(0);
    b.window.TabStrip1->setCurrentIndex(1);
    b.select(storedName());
    // The label is changed by hand so that seeing "00000042" again at the end proves the file was
    // shown anew.
    b.page().TxtBrNumber->setText(QStringLiteral("changed"));
    // A path under the fixture's folder that was never created stands for a drive with no medium.
    const QString missing = b.folder.filePath(QStringLiteral("no medium")) + u'/';
    DriveListBox *drives = b.page().Drive1;
    drives->setDrives({QStringLiteral("/"), missing});

    QTest::keyClick(drives, Qt::Key_Down);

    // The drive list keeps the missing drive as chosen and shown, while the folder and file lists
    // stay on the program folder.
    QCOMPARE(drives->drive(), missing);
    QCOMPARE(drives->currentText(), missing);
    QCOMPARE(b.page().Dir1->path(), b.programFolder);
    QCOMPARE(b.files(), QStringList{storedName()});
    // The still selected file was shown again.
    QCOMPARE(b.page().TxtBrNumber->text(), QStringLiteral("00000042"));
}

void TestPictureBrowser::repointingSkipsWhatFails()
{
    // A window built on a folder that does not exist and not started, so that Form_Load is called
    // by the test itself.
    PictureWindow w(QStringLiteral("/not there"));
    const QString before = w.window.diskPage().Dir1->path();
    // Before loading, the trigger label holds a single space.
    QCOMPARE(w.window.diskPage().txtBrTrigType->text(), QStringLiteral(" "));

    // Form_Load reports success even though pointing at the missing folder fails; the parts that
    // fail are skipped.
    QVERIFY(w.window.Form_Load());

    DiskPage &page = w.window.diskPage();
    QCOMPARE(page.picFolder(), w.programFolder);
    // The folder list keeps the path it had before loading, while the picture folder becomes the
    // program folder.
    QCOMPARE(page.Dir1->path(), before);
    QCOMPARE(page.Drive1->drive(), QStringLiteral("/"));
    QCOMPARE(page.File1->pattern(), QStringLiteral("*.jpg"));
    QCOMPARE(shownImage(page.Image2), placeholderImage());
    QVERIFY(w.messages.texts.isEmpty());
}

void TestPictureBrowser::fieldTextsShowWholeInTheirLabels_data()
{
    QTest::addColumn<QString>("name");
    // Labels whose text is too wide for them at their design size in any face.
    QTest::addColumn<QStringList>("shrunk");
    QTest::newRow("emergency button") << storedName(u'2') << QStringList{"txtBrTrigType"};
    QTest::newRow("short trigger") << storedName(u'7') << QStringList{};
    // The trigger place holds 'W', which gives code 0, and "No Trigger" fits its label, so that
    // label is not in the list.
    QTest::newRow("wide letters everywhere")
        << QString(83, u'W') + QStringLiteral(".jpg")
        << QStringList{"txtBRSerialNumber", "TxtBrNumber",     "TxtBrDate",
                       "TxtBrTime",         "txtBRTaxiNumber", "txtBRUserString"};
    QTest::newRow("words that wrap") << storedName(u'4', QStringLiteral("Mercedes Vito Taxi 9"),
                                                   QStringLiteral("driver Jan de Vries."))
                                     << QStringList{"txtBrTrigType"};
    // At the design size each word fits the width, but no two do: three lines, too tall.
    const QString threeLines = QStringLiteral("WWWWW WWWWWWWW WWWWW");
    QTest::newRow("words on more lines than fit")
        << storedName(u'4', threeLines, threeLines)
        << QStringList{"txtBrTrigType", "txtBRTaxiNumber", "txtBRUserString"};
}

void TestPictureBrowser::fieldTextsShowWholeInTheirLabels()
{
    QFETCH(QString, name);
    QFETCH(QStringList, shrunk);
    Browser b;
    // Shown first, it shrinks every label: each size is found afresh from the design's.
    const QString wide = QString(83, u'W') + QStringLiteral(".jpg");
    b.add(wide, jpegOfLength(5000));
    b.add(name, jpegOfLength(5000));
    // Selecting the wide name first shrinks every label, and only then is the row's name selected.
    // Each size must therefore be worked out from the design size, not from the previous shrink.
    b.select(wide);

    b.select(name);

    struct Design
    {
        QLabel *label;
        QRect twips;
        qreal points;
    };
    DiskPage &p = b.page();
    // The design place and size in twips, with the design point size for each label.
    for (const Design &d : {Design{p.txtBRSerialNumber, {6120, 5280, 1695, 375}, 18},
                            Design{p.TxtBrNumber, {8160, 240, 1695, 375}, 18},
                            Design{p.TxtBrDate, {4080, 240, 1935, 375}, 18},
                            Design{p.TxtBrTime, {6360, 240, 1455, 375}, 18},
                            Design{p.txtBrTrigType, {6000, 4800, 1935, 495}, 18},
                            Design{p.txtBRTaxiNumber, {3480, 5040, 2535, 615}, 12},
                            Design{p.txtBRUserString, {7920, 5040, 2535, 615}, 12}}) {
        const QString label = d.label->objectName();
        const QString text = d.label->text();
        const QFont shown = d.label->font();
        QVERIFY2(!text.trimmed().isEmpty(), qPrintable(label));
        // The text must show whole in the font the label actually has.
        QVERIFY2(showsWhole(d.label), qPrintable(label));
        // The same face in the place and size of the design.
        QCOMPARE(shown.family(), QStringLiteral("MS Sans Serif"));
        QVERIFY(shown.bold());
        QCOMPARE(d.label->x(), twipsToPixels(d.twips.x()));
        QCOMPARE(d.label->size(), twipsSize(d.twips.width(), d.twips.height()));
        QFont design = shown;
        design.setPointSizeF(d.points);
        // When the design size fits, the label must keep it. A label the row lists as shrunk fails
        // here, since its design size should not fit.
        if (showsWholeIn(d.label, design)) {
            QVERIFY2(!shrunk.contains(label), qPrintable(label));
            QCOMPARE(shown.pointSizeF(), d.points);
        } else {
            QVERIFY2(shown.pointSizeF() < d.points, qPrintable(label));
            // The largest size that fits, not merely one that does.
            QFont larger = shown;
            // One point more must not fit, so the shrink stops within a point of the largest size
            // that fits.
            larger.setPointSizeF(shown.pointSizeF() + 1);
            QVERIFY2(!showsWholeIn(d.label, larger), qPrintable(label));
        }
    }
}

void TestPictureBrowser::jpgLinkToAFifoShowsThePlaceholderAtOnce()
{
    Browser b;
    const QDir folder(b.programFolder);
    const QString fifo = folder.filePath(QStringLiteral("pipe"));
    // A named pipe: opening it for reading blocks until a writer appears, unless opened
    // non-blocking.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(QFile::link(fifo, folder.filePath(QStringLiteral("x.jpg"))));
    QVERIFY(folder.mkdir(QStringLiteral("sub")));
    // A link to a subfolder, used to check that links to folders are offered as folders.
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("sub")),
                        folder.filePath(QStringLiteral("to sub"))));
    b.add(QStringLiteral("a.jpg"), jpegOfLength(5000));

    // The link is a ".jpg" name for the file list, but no folder.
    QCOMPARE(b.files(), (QStringList{"a.jpg", "x.jpg"}));
    // Both the folder and the link to it appear as subfolders.
    QCOMPARE(b.subfolders(), (QStringList{"sub", "to sub"}));
    b.select(QStringLiteral("a.jpg"));
    QVERIFY(shownImage(b.page().Image2) != placeholderImage());

    // The FIFO is not even opened: opening some files, a serial port's say, changes their state.
    OpenWatch watch(fifo);
    QVERIFY(watch.watching());
    // The test opens the FIFO once itself, non-blocking, to prove the watch counts opens. Reading
    // the count also drains that event before the click.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    ::close(reader);
    QCOMPARE(watch.opens(), 1);

    // Should the browser open the FIFO and block, the write end is opened after 3 s and the click
    // returns. The 1500 ms bound then fails the test instead of hanging the suite.
    const FifoRelease release(fifo, 3s);
    QElapsedTimer clock;
    clock.start();
    b.select(QStringLiteral("x.jpg"));
    const qint64 ms = clock.elapsed();
    // No open of the FIFO was reported during the click.
    QCOMPARE(watch.opens(), 0);

    QVERIFY2(ms < 1500, qPrintable(QStringLiteral("the click took %1 ms").arg(ms)));
    // The name is only 5 characters, so the whole of it lands in the serial field.
    QCOMPARE(b.labels().at(0), QStringLiteral("x.jpg"));
    QCOMPARE(shownImage(b.page().Image2), placeholderImage());
    QVERIFY(b.messages.texts.isEmpty());
}

void TestPictureBrowser::pictureIsReadAtTheBoxSize_data()
{
    QTest::addColumn<bool>("progressive");
    // The allocation limit while the picture is read, in megabytes.
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("shows");
    // Four times the box each way: some 16 MB decoded whole, 1 MB at the box's size.
    QTest::newRow("baseline, over the limit whole") << false << 2 << true;
    QTest::newRow("progressive, within the limit") << true << 64 << true;
    // The decoder holds all of a progressive picture's coefficients, some 12 MB here.
    QTest::newRow("progressive, its coefficients over the limit") << true << 2 << false;
}

void TestPictureBrowser::pictureIsReadAtTheBoxSize()
{
    QFETCH(bool, progressive);
    QFETCH(int, limit);
    QFETCH(bool, shows);
    Browser b;
    const QSize box = b.boxPixels();
    b.add(QStringLiteral("large.jpg"), quarteredJpeg(box * 4, progressive));
    // The allocation limit is global to QImageReader. The scope guard puts the old value back even
    // when a QCOMPARE returns from the test early.
    const int before = QImageReader::allocationLimit();
    const auto restore = qScopeGuard([before] { QImageReader::setAllocationLimit(before); });
    QImageReader::setAllocationLimit(limit);

    b.select(QStringLiteral("large.jpg"));

    const QImage shown = shownImage(b.page().Image2);
    if (shows) {
        // Read straight at the box's pixel size, and still with the four quarters in place.
        QCOMPARE(shown.size(), box);
        QVERIFY(showsQuarters(shown));
    } else {
        QCOMPARE(shown, placeholderImage());
    }
    QVERIFY(b.messages.texts.isEmpty());
}

void TestPictureBrowser::pictureThatWouldTakeTheDecoderLongIsNoPicture_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<bool>("shows");
    // Built once and used by the two rows that put markers in front of its scans.
    const QByteArray many = manyScanJpeg(64, 48, 300);
    // 256 scans are still read; one more makes the file count as no picture.
    QTest::newRow("256 scans") << manyScanJpeg(64, 48, 256) << true;
    QTest::newRow("257 scans") << manyScanJpeg(64, 48, 257) << false;
    // Read whole, each of these scans would take the decoder through every block again.
    QTest::newRow("100 000 scans") << manyScanJpeg(64, 48, 100000) << false;
    // Markers the decoder reads past, in front of the scans.
    QTest::newRow("300 scans behind a stuffed zero")
        << beforeFirstScan(many, QByteArray("\xFF\x00", 2)) << false;
    QTest::newRow("300 scans behind an APP0 of length 0")
        << QByteArray("\xFF\xD8\xFF\xE0\x00\x00", 6) + many.mid(2) << false;
    // The decoder's buffer, sized by the first frame header, would take 2.4 GB; a second one
    // ends the file.
    QByteArray huge = manyScanJpeg(8, 8, 120);
    // The 8 x 8 frame header is replaced by a 20000 x 20000 one, and the original header is then
    // placed before the end of the file.
    huge.replace(jpegFrameHeader(0xC2, 8, 8), jpegFrameHeader(0xC2, 20000, 20000));
    QTest::newRow("20 000 x 20 000 frame before an 8 x 8 one")
        << beforeEnd(huge, jpegFrameHeader(0xC2, 8, 8)) << false;
}

void TestPictureBrowser::pictureThatWouldTakeTheDecoderLongIsNoPicture()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(bool, shows);
    Browser b;
    b.add(QStringLiteral("scans.jpg"), jpeg);
    QElapsedTimer clock;
    clock.start();
    b.select(QStringLiteral("scans.jpg"));
    const qint64 ms = clock.elapsed();

    const QImage shown = shownImage(b.page().Image2);
    if (shows) {
        QCOMPARE(shown.size(), QSize(64, 48));
    } else {
        QCOMPARE(shown, placeholderImage());
        // The time bound applies only to files turned away, which must be rejected without long
        // decoding.
        QVERIFY2(ms < 3000, qPrintable(QStringLiteral("the click took %1 ms").arg(ms)));
    }
    QVERIFY(b.messages.texts.isEmpty());
}

void TestPictureBrowser::pictureIsReadAgainWhenTheBoxGrowsPastIt_data()
{
    QTest::addColumn<int>("scale"); // the picture's size, in eighths of the box's
    QTest::addColumn<int>("width"); // the window's new width, in twips
    QTest::addColumn<bool>("readAgain");
    // Scale 16 makes the picture twice the box each way. Scale 4 makes it half the box, so growing
    // the box gives it nothing new to show.
    QTest::newRow("large picture, box grows") << 16 << 14000 << true;
    QTest::newRow("large picture, box shrinks") << 16 << 11040 << false;
    QTest::newRow("picture smaller than the box grows") << 4 << 14000 << false;
}

void TestPictureBrowser::pictureIsReadAgainWhenTheBoxGrowsPastIt()
{
    QFETCH(int, scale);
    QFETCH(int, width);
    QFETCH(bool, readAgain);
    Browser b;
    const auto outer = [&](int widthTwips) {
        // The frame's size is subtracted so that the outer window, frame included, has the twips
        // size. The height stays at 7125 twips.
        const QSize frame = b.window.frameGeometry().size() - b.window.size();
        b.window.resize(twipsSize(widthTwips, 7125) - frame);
    };
    outer(12000);
    settleEvents();
    const QSize box = b.boxPixels();
    b.add(QStringLiteral("picture.jpg"), quarteredJpeg(box * scale / 8, false));
    b.select(QStringLiteral("picture.jpg"));
    const QPixmap first = b.page().Image2->pixmap();
    // The first read is the box's size, capped by the picture's own size. At scale 16 this is the
    // box; at scale 4 it is half the box.
    QCOMPARE(first.size(), box.boundedTo(box * scale / 8));

    outer(width);
    // Waits until the layout has actually resized the box before reading its new size.
    QVERIFY(runEventsUntil([&] { return b.boxPixels() != box; }));
    const QSize resized = b.boxPixels();

    if (readAgain) {
        // QTRY_COMPARE polls while events run, since the picture may be read again only after
        // resizing settles.
        QTRY_COMPARE(b.page().Image2->pixmap().size(), resized);
        QVERIFY(showsQuarters(shownImage(b.page().Image2)));
    } else {
        // Well past the time resizing takes to settle, the picture read first still shows.
        QTest::qWait(600);
        // The same cache key means the very pixmap shown first, so the file was not read again.
        QCOMPARE(b.page().Image2->pixmap().cacheKey(), first.cacheKey());
    }
}

void TestPictureBrowser::labelsLieOverThePicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<bool>("inFront");
    // Alignments are compared as ints, against the horizontal part of the label's alignment.
    const int centred = Qt::AlignHCenter;
    const int left = Qt::AlignLeft;
    const int right = Qt::AlignRight;
    QTest::newRow("TxtBrDate") << "TxtBrDate" << QRect(4080, 240, 1935, 375) << 18.0 << centred
                               << false << true;
    QTest::newRow("TxtBrTime") << "TxtBrTime" << QRect(6360, 240, 1455, 375) << 18.0 << left
                               << false << true;
    QTest::newRow("TxtBrNumber") << "TxtBrNumber" << QRect(8160, 240, 1695, 375) << 18.0 << left
                                 << false << true;
    QTest::newRow("txtBrTrigType")
        << "txtBrTrigType" << QRect(6000, 4800, 1935, 495) << 18.0 << centred << false << true;
    QTest::newRow("txtBRTaxiNumber")
        << "txtBRTaxiNumber" << QRect(3480, 5040, 2535, 615) << 12.0 << left << true << true;
    QTest::newRow("txtBRSerialNumber")
        << "txtBRSerialNumber" << QRect(6120, 5280, 1695, 375) << 18.0 << centred << false << true;
    QTest::newRow("txtBRUserString")
        << "txtBRUserString" << QRect(7920, 5040, 2535, 615) << 12.0 << right << true << true;
    // The two labels in the rows below lie behind the picture box rather than over it.
    QTest::newRow("BrDate") << "BrDate" << QRect(5760, 3960, 1575, 375) << 13.5 << centred << false
                            << false;
    QTest::newRow("BrTime") << "BrTime" << QRect(7440, 3960, 1575, 375) << 13.5 << centred << false
                            << false;
}

void TestPictureBrowser::labelsLieOverThePicture()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(qreal, points);
    QFETCH(int, alignment);
    QFETCH(bool, wrap);
    QFETCH(bool, inFront);
    PictureWindow w;
    QGroupBox *frame = w.window.Frame1[1];
    auto *label = frame->findChild<QLabel *>(name);
    QVERIFY(label);
    // The design's tops, before the window's resize rule moves four of them.
    QCOMPARE(label->geometry(), twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    QCOMPARE(label->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(label->font().pointSizeF(), points);
    QVERIFY(label->font().bold());
    // Only the horizontal part is compared; the vertical alignment is free.
    QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask), alignment);
    QCOMPARE(label->wordWrap(), wrap);
    // A file name such as "<b>…" is shown as it stands, not read as markup.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    // Without a filled background and with black text, the label shows the picture through around
    // its text.
    QVERIFY(!label->autoFillBackground());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    // A parent's children list is its stacking order: a later child is painted above an earlier
    // one. A label after Image2 in the list lies in front of it.
    const QObjectList stack = frame->children();
    QCOMPARE(stack.indexOf(label) > stack.indexOf(w.window.diskPage().Image2), inFront);
}

void TestPictureBrowser::listsAndPictureAreNamedAndPlaced()
{
    PictureWindow w;
    QGroupBox *frame = w.window.Frame1[1];
    const auto placed = [&](const char *name, QRect twips) {
        auto *control = frame->findChild<QWidget *>(QString::fromLatin1(name));
        // Each control must carry its object name as its accessible name, and sit at its design
        // rectangle converted from twips.
        return control && control->accessibleName() == QString::fromLatin1(name)
               && control->geometry()
                      == twipsRect(twips.x(), twips.y(), twips.width(), twips.height());
    };
    QVERIFY(placed("Dir1", {120, 240, 3135, 1440}));
    QVERIFY(placed("Drive1", {120, 1800, 1335, 315}));
    QVERIFY(placed("File1", {120, 2160, 3135, 3600}));
    QVERIFY(placed("Image2", {3360, 240, 7140, 5535}));
}

// QTEST_MAIN provides main() with the application object the widgets need. The moc include is
// required because the test class with Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestPictureBrowser)
#include "tst_picture_browser.moc"
