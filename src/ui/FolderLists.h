#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QString>
#include <QStringList>

// The drive, folder and file lists of the stored-picture browser. Each raises its change
// signal whenever its drive or folder changes, whether the user or the program changed it.

// The file-system roots of the machine (one, "/", on most).
class DriveListBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DriveListBox(QWidget *parent = nullptr);

    // Tests give roots of their own.
    void setDrives(const QStringList &roots);
    QString drive() const { return m_drive; }
    // Takes the drive that `path` lies on; false when it lies on none.
    bool setDrive(const QString &path);
    // The folder a chosen drive opens: the current folder when it lies on that drive,
    // otherwise the drive's root.
    QString currentFolderOf(const QString &drive) const;

signals:
    void change();

private:
    void take(const QString &drive);

    QString m_drive;
};

// A folder's path and its subfolders; activating an entry (double-click or Enter) opens it.
class DirListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit DirListBox(QWidget *parent = nullptr);

    QString path() const { return m_path; }
    // False, and nothing changes, when `path` is no folder that can be listed. The path is
    // kept as given, so a root's keeps its separator.
    bool setPath(const QString &path);

signals:
    void change();

private:
    void list();

    QString m_path;
};

// The names, without folder, of the files of one folder that match a name pattern, which
// matches without regard to case. One name at most is selected.
class FileListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit FileListBox(QWidget *parent = nullptr);

    QString path() const { return m_path; }
    // False, and nothing changes, when `path` is no folder that can be listed.
    bool setPath(const QString &path);
    QString pattern() const { return m_pattern; }
    void setPattern(const QString &pattern);
    // The selected name; empty when none is selected.
    QString fileName() const;

signals:
    // The user selected a name.
    void click();

private:
    bool list(const QString &path);

    QString m_path;
    QString m_pattern = QStringLiteral("*.*");
    bool m_listing = false;
};
