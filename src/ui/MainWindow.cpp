/*
 * Builds the single window's controls, lays the seven page frames over the tab strip and hands
 * each page its frame and the shared page context. Form_Load fills the baud list, sets the icon
 * and title, marks Unit as the current tab and loads the USB link. Showing the window posts one
 * activation that queues the first board command. A tab choice hides the previous frame, shows the
 * new one and starts that page's entry action. Closing drops queued actions and ends the link's
 * waits.
 */
#include "MainWindow.h"

#include "DiskPage.h"
#include "InformationPage.h"
#include "Look.h"
#include "SlotEditor.h"
#include "TestPage.h"
#include "Twips.h"
#include "UnitPage.h"

#include <resources/StringTable.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QTabBar>
#include <QTabWidget>

namespace {

constexpr int StringComponentMissing = 107;
const QString Caption = QStringLiteral("TorvelEVM Full V1.27");

struct PageDesign
{
    const char *tab;
    const char *caption;
    int width;
    int height;
};

// This table gives each page's tab text, frame caption and frame size in twips. Its order is the
// tab order and the index into Frame1; Unit and Disk have no frame caption.
constexpr PageDesign Pages[MainWindow::PageCount] = {
    {"Unit", "", 12135, 7815},
    {"Disk", "", 12135, 7815},
    {"Information", "Information", 12135, 7815},
    {"Live Images", "Images", 12135, 7815},
    {"Configuration", "Configuration", 12015, 7695},
    {"Update", "Update", 12135, 7815},
    {"Test", "Test", 12135, 7815},
};

// Tab numbers are one-based like CurTab, so page n sits in Frame1[n - 1] and at strip index n - 1.
constexpr int TabUnit = 1;
constexpr int TabDisk = 2;
constexpr int TabInformation = 3;
constexpr int TabLiveImages = 4;
constexpr int TabTest = 7;

} // namespace

const QString MainWindow::ProgramTitle = QStringLiteral("TorvelEVM");

MainWindow::MainWindow(UsbBackend *backend, MessageSink *messages, const QString &programFolder,
                       QWidget *parent)
    : QWidget(parent)
    , m_messages(messages)
    , m_programFolder(programFolder)
    , m_link(backend, this, messages)
    , m_context{m_link, m_actions, *messages, programFolder, ImageBitmapRef}
{
    setObjectName(QStringLiteral("MainWindow"));
    resize(twipsSize(12420, 8475));

    // The window's own surface: the background picture and a label the tab strip covers.
    auto *background = new QLabel(this);
    background->setObjectName(QStringLiteral("Picture"));
    background->setPixmap(QPixmap(QStringLiteral(":/torvelevm/images/background.png")));
    background->setGeometry(QRect(QPoint(0, 0), background->pixmap().size()));
    Label17 = new QLabel(QStringLiteral("Label17"), this);
    Label17->setObjectName(QStringLiteral("Label17"));
    Label17->setGeometry(twipsRect(1560, 3960, 5295, 495));

    TabStrip1 = new QTabWidget(this);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    TabStrip1->setGeometry(twipsRect(0, 0, 12255, 8175));
    TabStrip1->setAutoFillBackground(true);
    for (const PageDesign &page : Pages)
        TabStrip1->addTab(new QWidget, QString::fromLatin1(page.tab));

    TxtUSB = new QLineEdit(this);
    TxtUSB->setObjectName(QStringLiteral("TxtUSB"));
    TxtUSB->setAccessibleName(QStringLiteral("TxtUSB"));
    TxtUSB->setGeometry(twipsRect(9240, 40, 1095, 350));
    TxtUSB->setAlignment(Qt::AlignCenter);
    TxtUSB->setFont(Look::font(Look::SansSerif, 9.75));
    showLinkState(QStringLiteral("USB Status"), Look::LightRed);

    lstBaud = new QComboBox(this);
    lstBaud->setObjectName(QStringLiteral("lstBaud"));
    lstBaud->setAccessibleName(QStringLiteral("lstBaud"));
    lstBaud->setEditable(true);
    lstBaud->setInsertPolicy(QComboBox::NoInsert);
    lstBaud->setEditText(QStringLiteral("Combo1"));
    lstBaud->setGeometry(twipsRect(3600, 6000, 1215, 315));

    const QFont frameFont = Look::font(Look::SansSerif, 9.75);
    for (int i = 0; i < PageCount; ++i) {
        auto *frame = new QGroupBox(QString::fromLatin1(Pages[i].caption), this);
        frame->setObjectName(QStringLiteral("Frame1(%1)").arg(i));
        frame->setFont(frameFont);
        frame->setGeometry(twipsRect(120, 360, Pages[i].width, Pages[i].height));
        // A page hides what lies behind it, the baud list included.
        frame->setAutoFillBackground(true);
        frame->setVisible(i == 0);
        Frame1[i] = frame;
    }

    m_unitPage = std::make_unique<UnitPage>(Frame1[0], lstBaud, m_context);
    m_diskPage = std::make_unique<DiskPage>(Frame1[1], m_context);
    m_informationPage = std::make_unique<InformationPage>(Frame1[2], m_context);
    // The slot editor is built after the information page because it takes that page and installs
    // filters on its slot labels.
    m_slotEditor = std::make_unique<SlotEditor>(Frame1[2], *m_informationPage, m_context);
    m_testPage = std::make_unique<TestPage>(Frame1[6], m_context);

    // Front to back: the pages, the baud list, the status box, the tab strip, the surface.
    TabStrip1->raise();
    TxtUSB->raise();
    lstBaud->raise();
    for (QGroupBox *frame : Frame1)
        frame->raise();

    // A click on the tab already chosen reaches the handler too; the strip reports presses of
    // every mouse button, but only the left one clicks.
    TabStrip1->tabBar()->installEventFilter(this);
    // This lambda acts only when the pressed tab is the one already current; choosing a different
    // tab reaches TabStrip1_Click through currentChanged.
    connect(TabStrip1->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        if (m_tabPressButton == Qt::LeftButton && index == TabStrip1->currentIndex())
            TabStrip1_Click();
    });
    connect(TabStrip1, &QTabWidget::currentChanged, this, [this] { TabStrip1_Click(); });
}

MainWindow::~MainWindow()
{
    // The pages go before the controls they use.
    m_testPage.reset();
    m_slotEditor.reset();
    m_informationPage.reset();
    m_diskPage.reset();
    m_unitPage.reset();
}

bool MainWindow::Form_Load()
{
    // The icon below is looked up by ImageIconRef, so the ids are set first.
    ImageBitmapRef = 101;
    ImageIconRef = 109;
    m_unitPage->fillBaudList();
    m_diskPage->showPlaceholder();
    setWindowIcon(QIcon(ResourcePicturePath(ImageIconRef)));
    m_diskPage->repoint();
    setWindowTitle(Caption);
    // This matches the frame the constructor left visible, Frame1[0].
    CurTab = TabUnit;

    // Without the USB access component the program cannot work: say so and end.
    if (const int failure = m_link.Load(m_programFolder)) {
        // The message is the resource string for the missing component, a line break, and the code
        // Load returned.
        m_messages->showMessage(LoadResString(LangBase + StringComponentMissing)
                                + QStringLiteral("\r\n") + QString::number(failure));
        return false;
    }
    return true;
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Activation comes once per run, when the window is first shown and laid out.
    if (!m_activationPosted) {
        m_activationPosted = true;
        // The call is queued, so Form_Activate runs from the event loop after showEvent has
        // returned.
        QMetaObject::invokeMethod(this, &MainWindow::Form_Activate, Qt::QueuedConnection);
    }
}

void MainWindow::Form_Activate()
{
    m_activated = true;
    // The work goes through the action queue like every other board command; the picture buffer is
    // recreated before the first command is sent.
    m_actions.run([this] {
        m_link.recreatePicBuffer();
        m_link.DownLoadCommand(QStringLiteral("C:20"));
    });
}

void MainWindow::TabStrip1_Click()
{
    const int selected = TabStrip1->currentIndex() + 1;
    // Choosing Disk, Live Images or Test again does nothing. Choosing Unit or Information again
    // re-runs the switch, so Information reads the board anew.
    if (selected == CurTab
        && (selected == TabDisk || selected == TabLiveImages || selected == TabTest))
        return;
    // Example: with CurTab 1 and strip index 2, selected is 3. This hides Frame1[0], shows
    // Frame1[2] and queues the information read-out.
    Frame1[CurTab - 1]->hide();
    Frame1[selected - 1]->show();
    CurTab = static_cast<qint16>(selected);
    // The entry actions look at the strip again: a read-out lets the user choose another
    // tab before it returns.
    if (TabStrip1->currentIndex() + 1 == TabInformation)
        m_actions.run([this] { m_informationPage->ReadUnitInfo(); });
    if (TabStrip1->currentIndex() + 1 == TabDisk)
        m_diskPage->repoint();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TabStrip1->tabBar() && event->type() == QEvent::MouseButtonPress)
        m_tabPressButton = static_cast<QMouseEvent *>(event)->button();
    return QWidget::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Form_Resize returns at once while it is already busy, so the resizes it makes do not
    // recurse.
    Form_Resize();
}

void MainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Closing ends the program: a wait in progress ends and no deferred action runs.
    m_actions.dropPending();
    m_link.abandonWaits();
    QWidget::closeEvent(event);
}

void MainWindow::showLinkState(const QString &text, quint32 bgr)
{
    // The constructor shows the starting state with this; after that the LinkView interface sets
    // the text and colour.
    TxtUSB->setText(text);
    Look::setBackColour(TxtUSB, bgr);
}

void MainWindow::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void MainWindow::clearBoardInfo()
{
    // This passes the LinkView request on to the information page.
    m_informationPage->clearBoardBoxes();
}
