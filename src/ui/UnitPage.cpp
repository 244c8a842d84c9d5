/*
 * Builds the "Unit" page's widgets and sends the board's capture settings. Each setting handler
 * turns a click into a command through CaptureSettings and queues it on the window's action queue.
 * The fetch buttons queue calls into PictureFetch, which calls showPicture back with the received
 * image. The baud box belongs to the outer window; an event filter on its edit field marks the
 * moment an edit finishes. That mark lets only a real choice from the list send a baud command.
 */
#include "UnitPage.h"

#include "CommandButton.h"
#include "Look.h"
#include "PageContext.h"
#include "Twips.h"

#include <link/ActionQueue.h>
#include <link/BoardLink.h>
#include <pictures/CaptureSettings.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

// The i-th size option sits OptionStep twips below the previous one. For example, i = 10 gives
// 2280 + 3600 = 5880 twips, which is 392 pixels.
constexpr int OptionTop = 2280;
constexpr int OptionStep = 360;

// Colour handed to Look::colour to fill the placeholder picture.
constexpr quint32 EmptyViewColour = 0x808080;

// Until the first fetch the picture box shows an empty grey view of 640 x 480 pixels.
QPixmap designPicture()
{
    // RGB888 has no alpha channel, so the fill is opaque.
    QImage picture(640, 480, QImage::Format_RGB888);
    picture.fill(Look::colour(EmptyViewColour));
    return QPixmap::fromImage(picture);
}

} // namespace

// Members are built in declaration order. m_fetch receives the link, the messages, the program
// folder and the image bitmap reference, plus a callback that routes each finished picture to
// showPicture on this page.
UnitPage::UnitPage(QGroupBox *frame, QComboBox *baudList, PageContext &context)
    : lstBaud(baudList)
    , m_context(context)
    , m_sizeGroup(new QButtonGroup(this))
    , m_fetch(context.link, context.messages, context.programFolder, context.imageBitmapRef,
              [this](const QImage &picture) { showPicture(picture); })
{
    cmdDwnldPicSer = CommandButton::add(frame, "cmdDwnldPicSer", QStringLiteral("Get Pic UART"),
                                        twipsRect(240, 360, 1455, 375));
    cmdDwnldPic = CommandButton::add(frame, "cmdDwnldPic", QStringLiteral("Get Pic SPI"),
                                     twipsRect(240, 840, 1455, 375));
    cmdZorReset = CommandButton::add(frame, "cmdZorReset", QStringLiteral("SPI Send Reset"),
                                     twipsRect(240, 1320, 1455, 375));

    Label19 = new QLabel(QStringLiteral("SPI SIZE SETTINGS"), frame);
    Label19->setObjectName(QStringLiteral("Label19"));
    Label19->setGeometry(twipsRect(240, 2040, 1695, 255));
    Label19->setFont(Look::defaultFont());

    m_sizeGroup->setExclusive(true);
    // Reads PicSizeTable[0] to PicSizeTable[10], so the table needs at least OptionCount entries.
    // Each button's id is its table index, and the exclusive group lets only one stay checked.
    for (int i = 0; i < OptionCount; ++i) {
        auto *option = new QRadioButton(
            QString::fromLatin1(CaptureSettings::PicSizeTable[i].caption), frame);
        // Names run from "Option1(0)" to "Option1(10)".
        option->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        option->setGeometry(twipsRect(240, OptionTop + OptionStep * i, 1335, 375));
        option->setFont(Look::defaultFont());
        m_sizeGroup->addButton(option, i);
        Option1[i] = option;
    }

    Image1 = new QLabel(frame);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("Image1"));
    // 9630 and 7230 twips are exactly 642 x 482 pixels, just larger than the 640 x 480
    // placeholder. showPicture later resizes the label to each picture.
    Image1->setGeometry(twipsRect(2160, 240, 9630, 7230));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(designPicture());

    ProgPicDwnld = new QProgressBar(frame);
    ProgPicDwnld->setObjectName(QStringLiteral("ProgPicDwnld"));
    ProgPicDwnld->setAccessibleName(QStringLiteral("ProgPicDwnld"));
    ProgPicDwnld->setGeometry(twipsRect(120, 7200, 1935, 255));
    ProgPicDwnld->setRange(0, 100);
    ProgPicDwnld->setTextVisible(false);

    // idClicked passes the table index, narrowed to qint16 for Option1_Click.
    connect(m_sizeGroup, &QButtonGroup::idClicked, this,
            [this](int id) { Option1_Click(static_cast<qint16>(id)); });
    connect(cmdZorReset, &QPushButton::clicked, this, &UnitPage::cmdZorReset_Click);
    connect(cmdDwnldPic, &QPushButton::clicked, this, &UnitPage::cmdDwnldPic_Click);
    connect(cmdDwnldPicSer, &QPushButton::clicked, this, &UnitPage::cmdDwnldPicSer_Click);

    // Only an item chosen from the list sends: an edit of the text field that ends on an
    // item's text selects that item, but is typing, not a choice.
    lstBaud->setCompleter(nullptr);
    // The box must be editable, because lineEdit() is null otherwise. The filter only watches the
    // field and never consumes its events.
    lstBaud->lineEdit()->installEventFilter(this);
    // activated fires for a pick from the list and also when a finished edit matches an item's
    // text. The flag tells the two apart.
    connect(lstBaud, &QComboBox::activated, this, [this] {
        if (!m_baudTextFinishing)
            lstBaud_Click();
    });
}

UnitPage::~UnitPage() = default;

// Focus leaving the field, or Return or Enter pressed in it, counts as finishing an edit. Every
// event still passes on, because the base filter is returned.
bool UnitPage::eventFilter(QObject *watched, QEvent *event)
{
    const bool finishesEdit = event->type() == QEvent::FocusOut
                              || (event->type() == QEvent::KeyPress
                                  && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                                      || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter));
    if (watched == lstBaud->lineEdit() && finishesEdit) {
        // The edit finishes while this event is delivered; the flag falls at the next pass.
        m_baudTextFinishing = true;
        // A zero-delay timer runs after control returns to the event loop. That is after any
        // activated signal caused by this event, so the flag covers exactly that signal.
        QTimer::singleShot(0, this, [this] { m_baudTextFinishing = false; });
    }
    return QObject::eventFilter(watched, event);
}

// Items follow CaptureSettings::BaudRates in order, so an item's index is its index in that array.
void UnitPage::fillBaudList()
{
    // The first item added would become the chosen one; the box keeps its text instead.
    const QString text = lstBaud->currentText();
    for (const char *rate : CaptureSettings::BaudRates)
        lstBaud->addItem(QString::fromLatin1(rate));
    // On an editable box, choosing no item also clears the edit text, which is why the saved text
    // is put back.
    lstBaud->setCurrentIndex(-1);
    lstBaud->setEditText(text);
}

// The command is captured by value, so it is the text as of the click, whenever the queue runs it.
void UnitPage::sendSetting(const QString &command)
{
    m_context.actions.run([this, command] { m_context.link.DownLoadCommand(command); });
}

void UnitPage::Option1_Click(qint16 Index)
{
    sendSetting(CaptureSettings::picSizeCommand(Index));
}

void UnitPage::lstBaud_Click()
{
    // The index is valid here: the activated handler calls this only after a choice from the list.
    sendSetting(CaptureSettings::baudCommand(lstBaud->currentIndex()));
}

void UnitPage::cmdZorReset_Click()
{
    sendSetting(QString::fromLatin1(CaptureSettings::SpiResetCommand));
}

void UnitPage::cmdDwnldPic_Click()
{
    // Queued rather than started, so a fetch waits for any running command. DownLoadPicSPI then
    // hands over to m_fetch.
    m_context.actions.run([this] { DownLoadPicSPI(); });
}

void UnitPage::cmdDwnldPicSer_Click()
{
    m_context.actions.run([this] { DownLoadPicUART(); });
}

void UnitPage::DownLoadPicSPI()
{
    m_fetch.DownLoadPicSPI();
}

void UnitPage::DownLoadPicCmd12()
{
    m_fetch.DownLoadPicCmd12();
}

void UnitPage::DownLoadPicUART()
{
    m_fetch.DownLoadPicUART();
}

void UnitPage::showPicture(const QImage &picture)
{
    Image1->setPixmap(QPixmap::fromImage(picture));
    // The label takes the picture's size, so a large image is shown whole and unscaled from the
    // top-left corner.
    Image1->resize(Image1->pixmap().size());
}
