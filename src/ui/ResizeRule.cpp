#include "DiskPage.h"
#include "FolderLists.h"
#include "MainWindow.h"
#include "Twips.h"
#include "UnitPage.h"

#include <pictures/ResizeArithmetic.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>

namespace {

// Positions and sizes in twips; what a control reports back is what the toolkit made of them.
void setLeft(QWidget *widget, double twips)
{
    widget->move(twipsToPixels(twips), widget->y());
}

void setTop(QWidget *widget, double twips)
{
    widget->move(widget->x(), twipsToPixels(twips));
}

void setWidth(QWidget *widget, double twips)
{
    widget->resize(twipsToPixels(twips), widget->height());
}

void setHeight(QWidget *widget, double twips)
{
    widget->resize(widget->width(), twipsToPixels(twips));
}

int widthOf(const QWidget *widget)
{
    return pixelsToTwips(widget->width());
}

int heightOf(const QWidget *widget)
{
    return pixelsToTwips(widget->height());
}

} // namespace

// The frame and caption around the client area are the platform's; this is the one place
// where the window's outer size and its client size are converted.
QSize MainWindow::outerSizeTwips() const
{
    const QSize outer = frameGeometry().size();
    return {pixelsToTwips(outer.width()), pixelsToTwips(outer.height())};
}

bool MainWindow::setOuterSizeTwips(const QSize &twips)
{
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return false;
    const QSize frame = frameGeometry().size() - size();
    resize(twipsSize(twips.width(), twips.height()) - frame);
    return true;
}

void MainWindow::Form_Resize()
{
    // Qualified, because inside the window heightForWidth names QWidget's own.
    namespace Rule = ResizeArithmetic;
    // The size changes below raise notifications of their own, which end here.
    if (ResizeBusy)
        return;
    ResizeBusy = true;

    // A refused size change is ignored: the layout follows the computed height and the width
    // the window reports.
    const QSize start = outerSizeTwips();
    if (start.height() < Rule::MinHeight || start.width() < Rule::MinWidth) {
        setOuterSizeTwips({outerSizeTwips().width(), Rule::MinHeight});
        setOuterSizeTwips({Rule::MinWidth, outerSizeTwips().height()});
    }
    const qint32 H = Rule::heightForWidth(static_cast<float>(outerSizeTwips().width()));
    setOuterSizeTwips({outerSizeTwips().width(), H});
    const qint32 dH = Rule::heightOffset(H);
    const qint32 dW = Rule::widthOffset(static_cast<float>(outerSizeTwips().width()));

    UnitPage &unit = *m_unitPage;
    DiskPage &disk = *m_diskPage;
    setTop(unit.ProgPicDwnld, dH + 5520);
    setHeight(TabStrip1, dH + 6615);
    setHeight(Frame1[0], dH + 5895);
    setHeight(Frame1[1], dH + 5895);
    setHeight(unit.Image1, dH + 5545);
    setHeight(disk.File1, dH + 3660);
    setHeight(disk.Image2, dH + 5535);
    setWidth(unit.Image1, heightOf(unit.Image1) * Rule::PictureAspect);
    setWidth(Frame1[0], 3570 + widthOf(unit.Image1));
    setWidth(Frame1[1], 3570 + widthOf(unit.Image1));
    setWidth(TabStrip1, 3810 + widthOf(unit.Image1));
    setWidth(disk.Image2, heightOf(disk.Image2) * Rule::PictureAspect);
    setTop(disk.txtBRTaxiNumber, dH + 5040);
    setTop(disk.txtBRSerialNumber, dH + 5280);
    setTop(disk.txtBRUserString, dH + 5040);
    setTop(disk.txtBrTrigType, dH + 4800);
    setLeft(TxtUSB, dW + 9240);

    ResizeBusy = false;
}
