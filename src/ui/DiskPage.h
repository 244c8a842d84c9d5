#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

class DirListBox;
class DriveListBox;
class FileListBox;
class QGroupBox;
class QLabel;
struct PageContext;

// The "Disk" page: the stored-picture browser. A drive, a folder and a file list show the
// "*.jpg" files of a folder; the picture chosen fills Image2, and labels over it show the
// fields its file name carries.
class DiskPage : public QObject
{
    Q_OBJECT

public:
    static const QString FilePattern;

    DiskPage(QGroupBox *frame, PageContext &context);
    ~DiskPage() override;

    // Window load: the placeholder picture.
    void showPlaceholder();
    // Window load and page entry: the lists go back to the program's folder. A step that
    // fails is skipped.
    void repoint();

    void Dir1_Change();
    void Drive1_Change();
    void File1_Click();

    QString picFolder() const { return PicFolder; }

    DirListBox *Dir1;
    DriveListBox *Drive1;
    FileListBox *File1;
    // Stretches its picture over the whole box.
    QLabel *Image2;
    QLabel *TxtBrDate;
    QLabel *TxtBrTime;
    QLabel *TxtBrNumber;
    QLabel *txtBrTrigType;
    QLabel *txtBRTaxiNumber;
    QLabel *txtBRSerialNumber;
    QLabel *txtBRUserString;
    QLabel *BrDate;
    QLabel *BrTime;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows a text in one of the labels over the picture, shrunk from its design size to fit.
    void setCaption(QLabel *label, const QString &text);
    void showPicture(const QString &path);
    // Shows the picture at `path` read at the box's size; false, and nothing changes, when the
    // file holds none.
    bool readIntoBox(const QString &path);
    // Image2's size in device pixels: the largest size a picture is shown at.
    QSize boxPixels() const;
    // Whether the box has grown past the picture as it was read, and reading it again would
    // show more of the file's detail.
    bool sharperAtBoxSize() const;
    void sharpen();

    PageContext &m_context;
    QString PicFolder;
    QHash<const QLabel *, QFont> m_designFonts;
    // The file shown in Image2, empty while the placeholder shows, and the sizes it has in the
    // file and as it was read.
    QString m_shownPath;
    QSize m_fullSize;
    QSize m_readSize;
    QTimer m_sharpenTimer;
};
