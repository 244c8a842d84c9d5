#include "DiskPage.h"

#include "FolderLists.h"
#include "Look.h"
#include "PageContext.h"
#include "Twips.h"

#include <pictures/PictureFile.h>
#include <pictures/StoredPictureName.h>

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>

using namespace std::chrono_literals;

namespace {

struct LabelDesign
{
    const char *name;
    int left;
    int top;
    int width;
    int height;
    qreal points;
    Qt::Alignment alignment;
    bool wrap;
};

constexpr Qt::Alignment Centred = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment Left = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignTop;

// How long Image2's size must stay still before a picture is read again at the size it grew to.
constexpr auto ResizeSettleTime = 200ms;

// Black bold text on a transparent background, so that the picture shows through.
QLabel *overlayLabel(const LabelDesign &design, QWidget *frame)
{
    auto *label = new QLabel(frame);
    label->setObjectName(QString::fromLatin1(design.name));
    label->setGeometry(twipsRect(design.left, design.top, design.width, design.height));
    label->setFont(Look::font(Look::SansSerif, design.points, true));
    Look::setForeColour(label, Look::Black);
    label->setAutoFillBackground(false);
    label->setAlignment(design.alignment);
    label->setWordWrap(design.wrap);
    // File names are shown as they stand, never read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

template<typename List> List *list(const char *name, const QRect &geometry, QWidget *frame)
{
    auto *box = new List(frame);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    box->setFont(Look::defaultFont());
    return box;
}

} // namespace

const QString DiskPage::FilePattern = QStringLiteral("*.jpg");

DiskPage::DiskPage(QGroupBox *frame, PageContext &context)
    : m_context(context)
{
    Dir1 = list<DirListBox>("Dir1", twipsRect(120, 240, 3135, 1440), frame);
    Drive1 = list<DriveListBox>("Drive1", twipsRect(120, 1800, 1335, 315), frame);
    File1 = list<FileListBox>("File1", twipsRect(120, 2160, 3135, 3600), frame);
    File1->setPattern(FilePattern);

    const auto overlay = [&](const LabelDesign &design) {
        QLabel *label = overlayLabel(design, frame);
        m_designFonts.insert(label, label->font());
        return label;
    };
    // Two labels that show nothing lie behind the picture, the seven in use in front of it.
    BrDate = overlay({"BrDate", 5760, 3960, 1575, 375, 13.5, Centred, false});
    BrTime = overlay({"BrTime", 7440, 3960, 1575, 375, 13.5, Centred, false});
    Image2 = new QLabel(frame);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setAccessibleName(QStringLiteral("Image2"));
    Image2->setGeometry(twipsRect(3360, 240, 7140, 5535));
    Image2->setScaledContents(true);
    TxtBrDate = overlay({"TxtBrDate", 4080, 240, 1935, 375, 18, Centred, false});
    TxtBrTime = overlay({"TxtBrTime", 6360, 240, 1455, 375, 18, Left, false});
    TxtBrNumber = overlay({"TxtBrNumber", 8160, 240, 1695, 375, 18, Left, false});
    txtBrTrigType = overlay({"txtBrTrigType", 6000, 4800, 1935, 495, 18, Centred, false});
    txtBrTrigType->setText(QStringLiteral(" "));
    txtBRTaxiNumber = overlay({"txtBRTaxiNumber", 3480, 5040, 2535, 615, 12, Left, true});
    txtBRSerialNumber = overlay({"txtBRSerialNumber", 6120, 5280, 1695, 375, 18, Centred, false});
    txtBRUserString = overlay({"txtBRUserString", 7920, 5040, 2535, 615, 12, Right, true});

    Image2->installEventFilter(this);
    m_sharpenTimer.setSingleShot(true);
    m_sharpenTimer.setInterval(ResizeSettleTime);
    connect(&m_sharpenTimer, &QTimer::timeout, this, &DiskPage::sharpen);

    connect(Dir1, &DirListBox::change, this, &DiskPage::Dir1_Change);
    connect(Drive1, &DriveListBox::change, this, &DiskPage::Drive1_Change);
    connect(File1, &FileListBox::click, this, &DiskPage::File1_Click);
}

DiskPage::~DiskPage() = default;

void DiskPage::showPlaceholder()
{
    m_shownPath.clear();
    m_sharpenTimer.stop();
    Image2->setPixmap(QPixmap::fromImage(placeholderPicture(m_context.imageBitmapRef)));
}

void DiskPage::repoint()
{
    // A step that fails is skipped and the folder taken afresh; the next step goes on.
    const auto step = [this](bool done) {
        if (!done)
            PicFolder = m_context.programFolder;
    };
    PicFolder = m_context.programFolder;
    step(Dir1->setPath(PicFolder));
    step(Drive1->setDrive(PicFolder));
    step(File1->setPath(PicFolder));
    File1->setPattern(FilePattern);
}

void DiskPage::Dir1_Change()
{
    // A folder the file list cannot show leaves it as it was.
    File1->setPath(Dir1->path());
    File1_Click();
}

void DiskPage::Drive1_Change()
{
    // A drive that cannot be read leaves the folder and file lists as they were.
    Dir1->setPath(Drive1->currentFolderOf(Drive1->drive()));
    File1_Click();
}

void DiskPage::File1_Click()
{
    const QString name = File1->fileName();
    if (name.isEmpty()) {
        // The taxi number and the user text stay.
        setCaption(TxtBrNumber, {});
        setCaption(TxtBrTime, {});
        setCaption(TxtBrDate, {});
        setCaption(txtBrTrigType, {});
        setCaption(txtBRSerialNumber, {});
        showPlaceholder();
        return;
    }
    const StoredPictureName fields = StoredPictureName::fromFileName(name);
    setCaption(TxtBrNumber, fields.pictureNumber);
    setCaption(TxtBrTime, fields.time);
    setCaption(TxtBrDate, fields.date);
    setCaption(txtBRUserString, fields.userText);
    setCaption(txtBRTaxiNumber, fields.taxiNumber);
    setCaption(txtBRSerialNumber, fields.serialNumber);
    setCaption(txtBrTrigType, TriggerType(fields.triggerCode));
    // The folder list's folder, joined as it stands: a root's path already ends in a separator.
    showPicture(Dir1->path() + u'/' + name);
}

void DiskPage::setCaption(QLabel *label, const QString &text)
{
    Look::setFittedText(label, text, m_designFonts.value(label));
}

void DiskPage::showPicture(const QString &path)
{
    if (!readIntoBox(path))
        showPlaceholder();
}

bool DiskPage::readIntoBox(const QString &path)
{
    const PictureRead read = readPicture(path, boxPixels());
    if (read.image.isNull())
        return false;
    m_sharpenTimer.stop();
    m_shownPath = path;
    m_fullSize = read.fullSize;
    m_readSize = read.image.size();
    Image2->setPixmap(QPixmap::fromImage(read.image));
    return true;
}

QSize DiskPage::boxPixels() const
{
    return (QSizeF(Image2->size()) * Image2->devicePixelRatioF()).toSize();
}

bool DiskPage::sharperAtBoxSize() const
{
    if (m_shownPath.isEmpty())
        return false;
    const QSize wanted = m_fullSize.boundedTo(boxPixels());
    return wanted.width() > m_readSize.width() || wanted.height() > m_readSize.height();
}

bool DiskPage::eventFilter(QObject *watched, QEvent *event)
{
    // Shrinking, or growing past a picture read whole, needs no new read: the box stretches
    // what it has.
    if (watched == Image2 && event->type() == QEvent::Resize && sharperAtBoxSize())
        m_sharpenTimer.start();
    return QObject::eventFilter(watched, event);
}

void DiskPage::sharpen()
{
    // A file that can no longer be read leaves the picture already shown.
    if (sharperAtBoxSize())
        readIntoBox(m_shownPath);
}
