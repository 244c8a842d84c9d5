#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>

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

private:
    // Shows a text in one of the labels over the picture, shrunk from its design size to fit.
    void setCaption(QLabel *label, const QString &text);

    PageContext &m_context;
    QString PicFolder;
    QHash<const QLabel *, QFont> m_designFonts;
};
