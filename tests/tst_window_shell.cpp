/*
 * Tests the main window through WindowFixture, which loads the window together with a simulated
 * board, a folder and a record of shown messages; ActionQueue is tested on its own. The window
 * tests check the starting page and what covers what, the designed names and geometry, the single
 * first command sent on activation, and what a second click does on each tab. They also check how
 * tab clicks are handled while a board command waits. For those, the board's command hook runs
 * test code when a given command reaches the board, before its answer, so the test can act as a
 * user would during the wait. ActionQueue runs an action at once when idle. It queues actions
 * triggered while one runs, runs them afterwards in trigger order, and can drop the queued ones.
 */
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <link/ActionQueue.h>
#include <ui/DiskPage.h>
#include <ui/FolderLists.h>
#include <ui/InformationPage.h>
#include <ui/TestPage.h>
#include <ui/UnitPage.h>

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// The commands one read-out of the Information page sends, in order. The tests compare the board's
// received commands with this list, once or twice over.
const QStringList ReadOut = {"C:20",   "C:21",   "C:0601", "C:0604", "C:0605", "C:0606", "C:0608",
                             "C:0609", "C:060C", "C:060D", "C:060E", "C:0610", "C:0618", "C:0623"};

// The board records commands as bytes, so the texts are converted before comparing.
QList<QByteArray> bytesOf(const QStringList &texts)
{
    QList<QByteArray> list;
    for (const QString &text : texts)
        list.append(text.toLatin1());
    return list;
}

// Counts the times a widget is hidden.
class HideCounter : public QObject
{
public:
    explicit HideCounter(QWidget *widget) { widget->installEventFilter(this); }
    // Counts the Hide events the widget receives after construction.
    int hides = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            ++hides;
        // Returning false lets the event reach the widget as usual; the counter only observes.
        return false;
    }
};

// True when the window looks the same with `widget` hidden: something in front covers it.
bool coveredInFront(MainWindow &window, QWidget *widget)
{
    // Grabs the widget's area, hides the widget, grabs again and shows it again. Equal images mean
    // none of the widget was visible there. The widget is always left shown.
    const QRect place = widget->geometry();
    const QImage with = window.grab(place).toImage();
    widget->hide();
    const QImage without = window.grab(place).toImage();
    widget->show();
    return with == without;
}

} // namespace

class TestWindowShell : public QObject
{
    Q_OBJECT

private slots:
    void startsOnUnitWithTheBaudListCovered();
    void pagesAsDesigned();
    void activationSendsTheFirstCommandOnce();
    void activationWithoutBoardShowsNothing();
    void reclickRules_data();
    void reclickRules();
    void rightClickOnTheChosenTabDoesNothing();
    void informationChosenWhileReadOutRunsReadsAgainAfterIt();
    void diskChosenWhileReadOutRunsIsRepointedAgainAfterIt();
    void diskChosenWhileACommandWaitsIsRepointedAtOnce_data();
    void diskChosenWhileACommandWaitsIsRepointedAtOnce();
    void closingEndsTheRunningReadOutAndDropsWaitingOnes();
    void actionQueueRunsAtOnceWhenIdle();
    void actionQueueDefersInTriggerOrder();
    void actionQueueDropsWaitingActions();
};

void TestWindowShell::startsOnUnitWithTheBaudListCovered()
{
    WindowFixture f;
    QVERIFY(f.loadAndShow());
    // curTab counts tabs from 1 while the tab strip counts from 0, so tab 1 is index 0. Frame1 is
    // indexed the same way as the strip.
    QCOMPARE(f.window.curTab(), 1);
    QCOMPARE(f.window.TabStrip1->currentIndex(), 0);
    for (int i = 0; i < MainWindow::PageCount; ++i)
        QCOMPARE(f.window.Frame1[i]->isVisible(), i == 0);

    // The page lies in front of the baud list; the tab strip in front of the window's surface.
    QCOMPARE(f.window.lstBaud->currentText(), QStringLiteral("Combo1"));
    QVERIFY(coveredInFront(f.window, f.window.lstBaud));
    QVERIFY(coveredInFront(f.window, f.window.Label17));
    QVERIFY(coveredInFront(f.window, f.window.findChild<QLabel *>(QStringLiteral("Picture"))));
    // The page itself must be visible, which checks that the three results above are not equal
    // only because nothing at all is drawn there.
    QVERIFY(!coveredInFront(f.window, f.window.Frame1[0]));
    // The status box shows over the row of tabs, its lowest pixels under the page.
    const QRect status = f.window.TxtUSB->geometry();
    const QImage shown = f.window.grab().toImage();
    QCOMPARE(shown.pixelColor(status.center()), QColor(Qt::green));
    // Checked at the centre's x on the box's bottom row, where the page covers it.
    QVERIFY(shown.pixelColor(status.center().x(), status.bottom()) != QColor(Qt::green));
}

void TestWindowShell::pagesAsDesigned()
{
    WindowFixture f;
    QVERIFY(f.load());
    QCOMPARE(f.window.objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(f.window.TabStrip1->objectName(), QStringLiteral("TabStrip1"));
    QCOMPARE(f.window.TxtUSB->objectName(), QStringLiteral("TxtUSB"));
    QCOMPARE(f.window.lstBaud->objectName(), QStringLiteral("lstBaud"));
    QCOMPARE(f.window.lstBaud->accessibleName(), QStringLiteral("lstBaud"));
    const QStringList tabs
        = {"Unit", "Disk", "Information", "Live Images", "Configuration", "Update", "Test"};
    // The first two pages have empty titles; the others repeat their tab text, except that Live
    // Images is titled "Images".
    const QStringList captions
        = {"", "", "Information", "Images", "Configuration", "Update", "Test"};
    for (int i = 0; i < MainWindow::PageCount; ++i) {
        QCOMPARE(f.window.TabStrip1->tabText(i), tabs[i]);
        QGroupBox *page = f.window.Frame1[i];
        QCOMPARE(page->objectName(), QStringLiteral("Frame1(%1)").arg(i));
        QCOMPARE(page->title(), captions[i]);
        QCOMPARE(page->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(page->font().pointSizeF(), 9.75);
        // 12135 x 7815 twips at 120, 360; "Configuration" 12015 x 7695.
        QCOMPARE(page->geometry(), i == 4 ? QRect(8, 24, 801, 513) : QRect(8, 24, 809, 521));
    }
    QCOMPARE(f.window.lstBaud->geometry(), QRect(240, 400, 81, 21));
    QCOMPARE(f.window.Label17->text(), QStringLiteral("Label17"));
    QCOMPARE(f.window.Label17->geometry(), QRect(104, 264, 353, 33));
    QCOMPARE(f.window.TabStrip1->geometry(), QRect(0, 0, 817, 545));
}

void TestWindowShell::activationSendsTheFirstCommandOnce()
{
    WindowFixture f;
    QVERIFY(f.loadAndShow());
    // Showing the window activates it, and activation sends exactly one command.
    QCOMPARE(f.board.commands(), QList<QByteArray>{"C:20"});
    QCOMPARE(f.window.link().picBuffer().size(), 65356);
    // The raw answer, header included, already waits in the terminal of the "Test" page.
    QCOMPARE(f.window.testPage().Outputwindow->toPlainText(), QStringLiteral("OK :270B0A40\n"));

    // Shown again, or back from elsewhere: no second activation.
    f.window.hide();
    f.window.show();
    f.window.activateWindow();
    settleEvents();
    QCOMPARE(f.board.commands(), QList<QByteArray>{"C:20"});
    QVERIFY(f.messages.texts.isEmpty());
}

void TestWindowShell::activationWithoutBoardShowsNothing()
{
    // The fixture without a board: activation only reports USB OFF, with no message and no
    // terminal output.
    WindowFixture f(false);
    QVERIFY(f.loadAndShow());
    QCOMPARE(f.window.TxtUSB->text(), QStringLiteral("USB OFF"));
    QVERIFY(f.messages.texts.isEmpty());
    QVERIFY(f.window.testPage().Outputwindow->toPlainText().isEmpty());
}

void TestWindowShell::reclickRules_data()
{
    // tab is the 1-based number passed to clickTab. pageShownAgain means the page is hidden once
    // and shown again by the second click. boardReadAgain means a full read-out is sent again,
    // which only Information does.
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("pageShownAgain");
    QTest::addColumn<bool>("boardReadAgain");
    QTest::newRow("Unit: shown again") << 1 << true << false;
    QTest::newRow("Disk: nothing") << 2 << false << false;
    QTest::newRow("Information: shown again and read again") << 3 << true << true;
    QTest::newRow("Live Images: nothing") << 4 << false << false;
    QTest::newRow("Configuration: shown again") << 5 << true << false;
    QTest::newRow("Update: shown again") << 6 << true << false;
    QTest::newRow("Test: nothing") << 7 << false << false;
}

void TestWindowShell::reclickRules()
{
    QFETCH(int, tab);
    QFETCH(bool, pageShownAgain);
    QFETCH(bool, boardReadAgain);
    WindowFixture f;
    QVERIFY(f.loadAndShow());
    f.clickTab(tab);
    QCOMPARE(f.window.curTab(), tab);
    QVERIFY(f.window.Frame1[tab - 1]->isVisible());
    // Cleared after the first click, so only commands caused by the second click are compared.
    f.board.clearReceived();

    // Installed after the first click, so hides caused by choosing the tab do not count.
    HideCounter counter(f.window.Frame1[tab - 1]);
    f.clickTab(tab);
    settleEvents();
    QCOMPARE(counter.hides, pageShownAgain ? 1 : 0);
    QVERIFY(f.window.Frame1[tab - 1]->isVisible());
    QCOMPARE(f.window.curTab(), tab);
    QCOMPARE(f.board.commands(), boardReadAgain ? bytesOf(ReadOut) : QList<QByteArray>());
}

void TestWindowShell::rightClickOnTheChosenTabDoesNothing()
{
    WindowFixture f;
    QVERIFY(f.loadAndShow());
    f.clickTab(3);
    f.board.clearReceived();
    HideCounter counter(f.window.Frame1[2]);

    QTabBar *bar = f.window.TabStrip1->tabBar();
    // Tab index 2 is Information, the tab just chosen with number 3.
    QTest::mouseClick(bar, Qt::RightButton, {}, bar->tabRect(2).center());
    settleEvents();
    QCOMPARE(counter.hides, 0);
    QCOMPARE(f.board.commands(), QList<QByteArray>());
}

void TestWindowShell::informationChosenWhileReadOutRunsReadsAgainAfterIt()
{
    WindowFixture f;
    f.board.setAnswer("C:21", "2.05", 300);
    QVERIFY(f.loadAndShow());
    f.board.clearReceived();

    // Once the first read-out's "C:21" has reached the board, before its answer, the user goes
    // to "Test" and back.
    bool switchedAtOnce = false;
    std::size_t waiting = 0;
    // Acts only on the first C:21. Once waiting is set, the second read-out's C:21 passes through,
    // and the hook does not click again.
    f.board.setCommandHook([&](const QByteArray &command) {
        if (command != "C:21" || waiting != 0)
            return;
        // The switch to Test happens at once, while the read-out still waits. The click back on
        // Information is queued, so one action is pending.
        f.clickTab(7);
        switchedAtOnce = f.window.Frame1[6]->isVisible() && !f.window.Frame1[2]->isVisible();
        f.clickTab(3);
        waiting = f.window.actions().pending();
    });
    f.clickTab(3);
    QVERIFY(runEventsUntil([&] { return !f.window.actions().running(); }));

    QVERIFY(switchedAtOnce);
    QCOMPARE(waiting, std::size_t(1));
    // The second read-out starts when the first has ended: nothing nested, nothing lost.
    QCOMPARE(f.board.commands(), bytesOf(ReadOut + ReadOut));
    InformationPage &page = f.window.informationPage();
    QCOMPARE(page.TxtCPU_ID->text(), QStringLiteral("270B0A40"));
    QCOMPARE(page.TxtSoftVer->text(), QStringLiteral("2.05"));
    // No slot shows FAIL, so both read-outs got all their answers despite the page switches.
    for (const InformationPage::SlotRow &slot : page.slotRows())
        QVERIFY2(!slot.box->text().startsWith(QStringLiteral("FAIL")), qPrintable(slot.command));
    QVERIFY(f.window.Frame1[2]->isVisible());
}

void TestWindowShell::diskChosenWhileReadOutRunsIsRepointedAgainAfterIt()
{
    WindowFixture f;
    f.board.setAnswer("C:21", "2.05", 300);
    QVERIFY(f.loadAndShow());
    const QString elsewhere = f.folder.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(elsewhere));
    DirListBox *folders = f.window.diskPage().Dir1;

    // While the read-out waits for "C:21", the user goes to "Disk" and opens another folder
    // there.
    QString openedDuringReadOut;
    f.board.setCommandHook([&](const QByteArray &command) {
        // Acts once; the folder opened here is what the later check expects to be replaced.
        if (command != "C:21" || !openedDuringReadOut.isEmpty())
            return;
        f.clickTab(2);
        folders->setPath(elsewhere);
        openedDuringReadOut = folders->path();
    });
    // No runEventsUntil follows: the checks below expect the read-out, and the Disk choice made
    // during it, to be done when clickTab returns.
    f.clickTab(3);

    QCOMPARE(openedDuringReadOut, elsewhere);
    // Back from the read-out, the click on "Information" finds "Disk" chosen and re-points the
    // browser a second time.
    QCOMPARE(folders->path(), f.folder.path());
    QCOMPARE(f.window.curTab(), 2);
    QVERIFY(f.window.Frame1[1]->isVisible());
}

void TestWindowShell::diskChosenWhileACommandWaitsIsRepointedAtOnce_data()
{
    QTest::addColumn<QByteArray>("awaited");
    QTest::newRow("read-out waits for C:21") << QByteArray("C:21");
    QTest::newRow("fetch waits for C:04") << QByteArray("C:04");
}

void TestWindowShell::diskChosenWhileACommandWaitsIsRepointedAtOnce()
{
    QFETCH(QByteArray, awaited);
    WindowFixture f;
    QVERIFY(f.loadAndShow());
    const QString elsewhere = f.folder.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(elsewhere));
    DiskPage &disk = f.window.diskPage();
    // Both lists point elsewhere first, so re-pointing them at the fixture's folder can be seen.
    QVERIFY(disk.Dir1->setPath(elsewhere));
    QVERIFY(disk.File1->setPath(elsewhere));

    // The user chooses "Disk" once the command has reached the board, before its answer.
    bool waiting = false;
    QString folderShown;
    QString filesShown;
    f.board.setCommandHook([&](const QByteArray &command) {
        if (command != awaited)
            return;
        // Records that an action was running when the click came, so the Disk choice below is made
        // during a wait.
        waiting = f.window.actions().running();
        f.clickTab(2);
        folderShown = disk.Dir1->path();
        filesShown = disk.File1->path();
    });
    // C:21 comes from the Information read-out, and C:04 from the unit page's cmdDwnldPic button.
    if (awaited == "C:21")
        f.clickTab(3);
    else
        QTest::mouseClick(f.window.unitPage().cmdDwnldPic, Qt::LeftButton);
    QVERIFY(runEventsUntil([&] { return !f.window.actions().running(); }));

    QVERIFY(waiting);
    QCOMPARE(folderShown, f.folder.path());
    QCOMPARE(filesShown, f.folder.path());
}

void TestWindowShell::closingEndsTheRunningReadOutAndDropsWaitingOnes()
{
    WindowFixture f;
    // The board never answers C:21, so only the close can end the wait for it.
    f.board.setSilent("C:21");
    QVERIFY(f.loadAndShow());
    f.board.clearReceived();

    f.board.setCommandHook([&](const QByteArray &command) {
        if (command != "C:21")
            return;
        // A second read-out is queued before the close, which must drop it.
        f.clickTab(3);
        f.window.close();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    f.clickTab(3);
    // The wait for "C:21" ends with the close, far before its 3 s; no command follows.
    QVERIFY(elapsed.elapsed() < 2000);
    // The running read-out stops after C:21, and the queued one never sends anything.
    QCOMPARE(f.board.commands(), bytesOf({"C:20", "C:21"}));
    QCOMPARE(f.window.actions().pending(), std::size_t(0));
}

void TestWindowShell::actionQueueRunsAtOnceWhenIdle()
{
    ActionQueue queue;
    QStringList log;
    // Idle, the action runs inside run itself, and the queue is not running once it returns.
    queue.run([&] { log << "a"; });
    QCOMPARE(log, QStringList{"a"});
    QVERIFY(!queue.running());
}

void TestWindowShell::actionQueueDefersInTriggerOrder()
{
    ActionQueue queue;
    QStringList log;
    // Actions triggered inside a running action wait until it returns. They then run in trigger
    // order, and all of them before the outer run returns; one queued by the third action still
    // comes last.
    queue.run([&] {
        log << "first begins";
        // Triggered while the first action runs, as from inside its wait.
        queue.run([&] { log << "second"; });
        queue.run([&] {
            log << "third";
            queue.run([&] { log << "fourth"; });
        });
        QCOMPARE(queue.pending(), std::size_t(2));
        log << "first ends";
    });
    QCOMPARE(log, QStringList({"first begins", "first ends", "second", "third", "fourth"}));
    QVERIFY(!queue.running());
}

void TestWindowShell::actionQueueDropsWaitingActions()
{
    ActionQueue queue;
    QStringList log;
    queue.run([&] {
        queue.run([&] { log << "dropped"; });
        // Drops only the queued action; the running one carries on, and the queue accepts new
        // actions afterwards.
        queue.dropPending();
        log << "running ends";
    });
    QCOMPARE(log, QStringList{"running ends"});
    queue.run([&] { log << "later"; });
    QCOMPARE(log, QStringList({"running ends", "later"}));
}

QTEST_MAIN(TestWindowShell)
#include "tst_window_shell.moc"
