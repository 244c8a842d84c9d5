/*
 * Checks the window's resize rule: a new width sets the height and two offsets, and those offsets
 * place and size the controls. The pure arithmetic rows call ResizeArithmetic directly with the
 * expected H, dH and dW. The window rows drag a live MainWindow through dragTo, let events settle,
 * and compare every control against verifyLayout. Pixel values come from twips through px, at 15
 * twips a pixel. The other cases cover nested resize notifications, a maximised window that
 * refuses its size, pages the rule leaves alone, the baud list showing below a shortened page, and
 * pictures kept unscaled.
 */
#include "support/PictureFixture.h"

#include <pictures/ResizeArithmetic.h>
#include <ui/DiskPage.h>
#include <ui/FolderLists.h>
#include <ui/Twips.h>
#include <ui/UnitPage.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTest>

namespace {

// Width-to-height ratio the picture boxes keep. For example, (12420 - 1810) / Aspect is about
// 8190.7, which gives the design height 8191.
constexpr double Aspect = 5460.0 / 4215.0;

// The window's outer size, frame and caption included, in pixels.
QSize outerPixels(const MainWindow &window)
{
    // frameGeometry includes the frame and caption, while size() gives only the client area.
    return window.frameGeometry().size();
}

// Sets the outer size as the user's dragging does, through the window's client size.
void dragTo(MainWindow &window, int widthTwips, int heightTwips)
{
    // The frame is measured from the current geometry, so this relies on the frame's thickness
    // being the same before and after the resize.
    const QSize frame = window.frameGeometry().size() - window.size();
    window.resize(QSize(twipsToPixels(widthTwips), twipsToPixels(heightTwips)) - frame);
}

int px(double twips)
{
    return int(std::lround(twips / 15.0));
}

// Every row of the rule for the offsets dH and dW, the widths following the heights as the
// controls report them back.
void verifyLayout(MainWindow &window, int dH, int dW)
{
    // dH moves tops and grows heights; dW only moves TxtUSB.
    UnitPage &unit = window.unitPage();
    DiskPage &disk = window.diskPage();
    QCOMPARE(unit.ProgPicDwnld->y(), px(dH + 5520));
    QCOMPARE(window.TabStrip1->height(), px(dH + 6615));
    QCOMPARE(window.Frame1[0]->height(), px(dH + 5895));
    QCOMPARE(window.Frame1[1]->height(), px(dH + 5895));
    QCOMPARE(unit.Image1->height(), px(dH + 5545));
    QCOMPARE(disk.File1->height(), px(dH + 3660));
    QCOMPARE(disk.Image2->height(), px(dH + 5535));
    // Widths are worked from the pixel height the box reports, not from dH. At the minimum, Image1
    // is 370 px high, which is 5550 twips; times Aspect that is about 7189.3 twips, or 479 px. The
    // frames are then px(3570 + 7185) = 717.
    const int image1Width = px(unit.Image1->height() * 15 * Aspect);
    QCOMPARE(unit.Image1->width(), image1Width);
    QCOMPARE(window.Frame1[0]->width(), px(3570 + image1Width * 15));
    QCOMPARE(window.Frame1[1]->width(), px(3570 + image1Width * 15));
    QCOMPARE(window.TabStrip1->width(), px(3810 + image1Width * 15));
    QCOMPARE(disk.Image2->width(), px(disk.Image2->height() * 15 * Aspect));
    QCOMPARE(disk.txtBRTaxiNumber->y(), px(dH + 5040));
    QCOMPARE(disk.txtBRSerialNumber->y(), px(dH + 5280));
    QCOMPARE(disk.txtBRUserString->y(), px(dH + 5040));
    QCOMPARE(disk.txtBrTrigType->y(), px(dH + 4800));
    QCOMPARE(window.TxtUSB->x(), px(dW + 9240));
    // Only tops, heights and widths change: the left edges keep their design places.
    QCOMPARE(unit.ProgPicDwnld->x(), px(120));
    QCOMPARE(unit.Image1->pos(), QPoint(px(2160), px(240)));
    QCOMPARE(disk.txtBRUserString->x(), px(7920));
    QCOMPARE(window.TxtUSB->y(), px(40));
}

} // namespace

// Each behaviour is one private slot; a slot named with _data supplies the rows its partner slot
// fetches.
class TestResizeRule : public QObject
{
    Q_OBJECT

private slots:
    void roundsHalfToEven_data();
    void roundsHalfToEven();
    void heightAndOffsetsFollowTheWidth_data();
    void heightAndOffsetsFollowTheWidth();
    void windowIsLaidOut_data();
    void windowIsLaidOut();
    void nestedNotificationDoesNothing();
    void refusedSizeChangeLaysOutForTheReportedWidth();
    void unstretchedPagesKeepTheirSize();
    void baudListShowsBelowAShortenedPage_data();
    void baudListShowsBelowAShortenedPage();
    void picturesKeepTheirPixelsAtEverySize();
};

void TestResizeRule::roundsHalfToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("rounded");
    // Ties go to the even neighbour for both signs, so 0.5 gives 0, 2.5 gives 2 and -1.5 gives -2.
    QTest::newRow("half to zero") << 0.5 << qint64(0);
    QTest::newRow("one and a half up") << 1.5 << qint64(2);
    QTest::newRow("two and a half down") << 2.5 << qint64(2);
    QTest::newRow("7124.5") << 7124.5 << qint64(7124);
    QTest::newRow("7125.5") << 7125.5 << qint64(7126);
    // Only an exact half is a tie; anything above it rounds up as usual.
    QTest::newRow("just above a half") << 7124.5000001 << qint64(7125);
    QTest::newRow("negative half") << -0.5 << qint64(0);
    QTest::newRow("negative one and a half") << -1.5 << qint64(-2);
}

void TestResizeRule::roundsHalfToEven()
{
    QFETCH(double, value);
    QFETCH(qint64, rounded);
    QCOMPARE(ResizeArithmetic::roundHalfEven(value), rounded);
}

void TestResizeRule::heightAndOffsetsFollowTheWidth_data()
{
    QTest::addColumn<float>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("dH");
    QTest::addColumn<int>("dW");
    // dH is |H - 7125| and dW is width - 11040. At 15000 wide, (15000 - 1810) / Aspect is about
    // 10182.4, so H = 10182, dH = 3057 and dW = 3960.
    QTest::newRow("minimum window") << 11040.0f << 7125 << 0 << 0;
    QTest::newRow("design window") << 12420.0f << 8191 << 1066 << 1380;
    QTest::newRow("15000 wide") << 15000.0f << 10182 << 3057 << 3960;
    // dW = 0.5 rounds to the even 0, while H = 9230.5 / Aspect is about 7125.8, so H = 7126 and dH
    // = 1.
    QTest::newRow("half a twip wider: dW rounds to even") << 11040.5f << 7126 << 1 << 0;
    QTest::newRow("one and a half twips wider") << 11041.5f << 7127 << 2 << 2;
    // (10000 - 1810) / PictureAspect is 6322.5.
    QTest::newRow("narrower: H rounds half to even, dH stays positive")
        << 10000.0f << 6322 << 803 << -1040;
    // The offsets and positions here pass 32767, so they must be held in types wider than 16 bits.
    QTest::newRow("beyond 16 bits") << 40000.0f << 29482 << 22357 << 28960;
}

void TestResizeRule::heightAndOffsetsFollowTheWidth()
{
    QFETCH(float, width);
    QFETCH(int, height);
    QFETCH(int, dH);
    QFETCH(int, dW);
    // H is fed back as returned, so heightOffset is checked against the rounded height.
    const qint32 H = ResizeArithmetic::heightForWidth(width);
    QCOMPARE(H, height);
    QCOMPARE(ResizeArithmetic::heightOffset(H), dH);
    QCOMPARE(ResizeArithmetic::widthOffset(width), dW);
    // TxtUSB's left edge, which passes 16 bits from 34567.5 twips on.
    if (width > 34567.5f)
        QVERIFY(dW + 9240 > 32767);
}

void TestResizeRule::windowIsLaidOut_data()
{
    QTest::addColumn<QSize>("dragged");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<int>("dH");
    QTest::addColumn<int>("dW");
    // The dragged size and the expected outer size are both in twips; the dragged height is
    // ignored wherever the rule sets its own.
    QTest::newRow("11040 x 7125: every row its constant")
        << QSize(11040, 7125) << QSize(11040, 7125) << 0 << 0;
    QTest::newRow("15000 wide") << QSize(15000, 10185) << QSize(15000, 10182) << 3057 << 3960;
    // The window in both of these rows ends at 11040 x 7125 with zero offsets, even though 20000
    // wide alone would ask for a taller window.
    QTest::newRow("20000 x 5000 becomes the minimum")
        << QSize(20000, 5000) << QSize(11040, 7125) << 0 << 0;
    QTest::newRow("10000 x 9000 becomes the minimum")
        << QSize(10000, 9000) << QSize(11040, 7125) << 0 << 0;
    QTest::newRow("bottom edge dragged snaps back")
        << QSize(15000, 12000) << QSize(15000, 10182) << 3057 << 3960;
    QTest::newRow("wider than 16-bit positions reach")
        << QSize(40005, 20000) << QSize(40005, 29486) << 22361 << 28965;
    QTest::newRow("bottom edge dragged up snaps back")
        << QSize(15000, 8000) << QSize(15000, 10182) << 3057 << 3960;
}

void TestResizeRule::windowIsLaidOut()
{
    QFETCH(QSize, dragged);
    QFETCH(QSize, outer);
    QFETCH(int, dH);
    QFETCH(int, dW);
    PictureWindow w;
    w.start();

    dragTo(w.window, dragged.width(), dragged.height());
    // The resize events, and the rule they run, are processed here, before anything is compared.
    settleEvents();

    QCOMPARE(outerPixels(w.window), twipsSize(outer.width(), outer.height()));
    // The window's frame lies outside the size the rule works with.
    QVERIFY(w.window.size() != outerPixels(w.window));
    verifyLayout(w.window, dH, dW);
    // resizeBusy() must be false again once the rule has finished.
    QVERIFY(!w.window.resizeBusy());
}

void TestResizeRule::nestedNotificationDoesNothing()
{
    PictureWindow w;
    w.start();
    // Every top ProgPicDwnld takes, and the notifications that arrive while the rule runs.
    struct Watcher : QObject
    {
        // Compared with each event's object to tell the window's own resizes apart from the bar's
        // moves.
        MainWindow *window;
        QList<int> tops;
        // Counts window Resize events delivered while resizeBusy() reports the rule as running.
        int nested = 0;
        bool eventFilter(QObject *object, QEvent *event) override
        {
            // Only ProgPicDwnld is watched besides the window, so each Move recorded is a new top
            // for the bar.
            if (event->type() == QEvent::Move && object != window)
                tops.append(static_cast<QWidget *>(object)->y());
            if (event->type() == QEvent::Resize && object == window && window->resizeBusy())
                ++nested;
            // Returning false lets every event go on to its widget.
            return false;
        }
    } watcher;
    // The window pointer is set before the filter is installed, since eventFilter reads it from
    // the first event.
    watcher.window = &w.window;
    w.window.installEventFilter(&watcher);
    w.window.unitPage().ProgPicDwnld->installEventFilter(&watcher);

    // As in windowIsLaidOut, 20000 x 5000 ends at the minimum, so the bar's only top should be
    // px(5520) with dH = 0.
    dragTo(w.window, 20000, 5000);
    settleEvents();

    // The rule set the height and the width, each raising a notification inside it; had one
    // of them laid the window out for 20000 twips, the bar would have passed through its top.
    QVERIFY(watcher.nested >= 2);
    QCOMPARE(watcher.tops, QList<int>{px(5520)});
}

void TestResizeRule::refusedSizeChangeLaysOutForTheReportedWidth()
{
    PictureWindow w;
    w.start();
    w.window.showMaximized();
    // Waits until the window reports that it is maximised, then lets the remaining layout events
    // run.
    QVERIFY(runEventsUntil([&] { return w.window.isMaximized(); }));
    settleEvents();
    const QSize maximised = outerPixels(w.window);

    // The rule ran on the state change; its size changes were refused.
    QVERIFY(!w.window.setOuterSizeTwips({11040, 7125}));
    QCOMPARE(outerPixels(w.window), maximised);
    // The reported width is turned back into twips. std::nearbyint rounds half to even under the
    // default rounding mode, matching the rule. The offsets follow the same formulas as the
    // arithmetic rows.
    const int width = maximised.width() * 15;
    const int H = int(std::nearbyint((width - 1810) / Aspect));
    verifyLayout(w.window, std::abs(H - 7125), width - 11040);
}

void TestResizeRule::unstretchedPagesKeepTheirSize()
{
    PictureWindow w;
    w.start();
    // Checks are made after each of three sizes: larger, the minimum, and a different larger size.
    for (const QSize &size : {QSize(20000, 14000), QSize(11040, 7125), QSize(16000, 9000)}) {
        dragTo(w.window, size.width(), size.height());
        settleEvents();
        // Pages 2, 3, 5 and 6, and page 4 with its smaller size, keep their design sizes whatever
        // the window's size.
        for (int page : {2, 3, 5, 6})
            QCOMPARE(w.window.Frame1[page]->size(), twipsSize(12135, 7815));
        QCOMPARE(w.window.Frame1[4]->size(), twipsSize(12015, 7695));
        // The baud list lies on the window at a fixed design rectangle; only the page below it
        // changes.
        QCOMPARE(w.window.lstBaud->geometry(), twipsRect(3600, 6000, 1215, 315));
    }
}

void TestResizeRule::baudListShowsBelowAShortenedPage_data()
{
    QTest::addColumn<QSize>("dragged");
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("shows");
    // The baud list reaches down to 6315 twips; a page at the minimum ends at 6255.
    QTest::newRow("minimum window, Unit") << QSize(11040, 7125) << 0 << true;
    QTest::newRow("minimum window, Disk") << QSize(11040, 7125) << 1 << true;
    // At the design size the Unit page is tall enough to cover the list's bottom edge.
    QTest::newRow("design window, Unit") << QSize(12420, 8475) << 0 << false;
}

void TestResizeRule::baudListShowsBelowAShortenedPage()
{
    QFETCH(QSize, dragged);
    QFETCH(int, tab);
    QFETCH(bool, shows);
    PictureWindow w;
    w.start();
    w.window.TabStrip1->setCurrentIndex(tab);
    dragTo(w.window, dragged.width(), dragged.height());
    settleEvents();
    QComboBox *baud = w.window.lstBaud;
    const QRect list = baud->geometry();
    // QRect::bottom() is top + height - 1; the list counts as showing only when its last row lies
    // strictly below the page.
    const int pageBottom = w.window.Frame1[tab]->geometry().bottom();
    QCOMPARE(pageBottom < list.bottom(), shows);

    // The lowest row of the list, under its arrow: the list's strip where it shows.
    QStyleOptionComboBox option;
    // The style is asked for the arrow's rectangle as it would be drawn for an editable combo box.
    option.initFrom(baud);
    option.editable = true;
    const QRect arrow = baud->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxArrow, baud);
    // A point on the list's last row under the arrow. childAt finds the list there only when it is
    // not covered by the page.
    const QPoint spot(list.x() + arrow.center().x(), list.bottom());
    QCOMPARE(w.window.childAt(spot) == baud, shows);

    // The click opens the popup only when the list is the widget under the point.
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, spot);
    QCOMPARE(baud->view()->isVisible(), shows);
    // The popup is closed before the board is checked; opening the list must send no commands.
    baud->hidePopup();
    QVERIFY(w.board.commands().isEmpty());
}

void TestResizeRule::picturesKeepTheirPixelsAtEverySize()
{
    PictureWindow w;
    w.start();
    const QByteArray picture = jpegOfLength(5000);
    w.camera().setPicture(picture);
    // After the download the box takes the decoded picture's pixel size.
    w.window.unitPage().DownLoadPicSPI();
    QCOMPARE(w.window.unitPage().Image1->size(), decoded(picture).size());

    dragTo(w.window, 16000, 9000);
    settleEvents();

    // The box is laid out by the rule, and shows the picture unscaled at its corner.
    QCOMPARE(w.window.unitPage().Image1->height(),
             px(ResizeArithmetic::heightOffset(ResizeArithmetic::heightForWidth(16000)) + 5545));
    QCOMPARE(shownImage(w.window.unitPage().Image1), decoded(picture));
    QVERIFY(!w.window.unitPage().Image1->hasScaledContents());
}

// QTEST_MAIN supplies main(); including the .moc file is needed because Q_OBJECT classes are
// declared in this .cpp.
QTEST_MAIN(TestResizeRule)
#include "tst_resize_rule.moc"
