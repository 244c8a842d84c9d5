/*
 * Implements the browser's drive combo box, folder list and file list on top of QDir and
 * QFileInfo. Each widget keeps its own path and reports changes through its change or click
 * signal. Paths are tested with listable before they are taken, so a failed set leaves a widget as
 * it was. The folder list stores each entry's full path in PathRole, and activating an entry opens
 * that path.
 */
#include "FolderLists.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <algorithm>

namespace {

// Each folder entry's text is indented for display, so its full path is kept in this role.
constexpr int PathRole = Qt::UserRole;
const QString Indent = QStringLiteral("  ");

// A folder must be readable and executable (searchable) before its entries can be listed.
bool listable(const QString &path)
{
    const QFileInfo folder(path);
    return folder.isDir() && folder.isReadable() && folder.isExecutable();
}

// A separator is dropped only when it is not the whole path. Example: "C:/" gives "C:", while "/"
// stays "/".
QString withoutSeparator(const QString &root)
{
    return root.size() > 1 && root.endsWith(u'/') ? root.chopped(1) : root;
}

bool liesOn(const QString &path, const QString &root)
{
    const QString base = withoutSeparator(root);
    // The "/" after base keeps "/home2" from counting as lying on "/home". The root "/" holds
    // every path.
    return base == QStringLiteral("/") || path == base || path.startsWith(base + u'/');
}

} // namespace

DriveListBox::DriveListBox(QWidget *parent)
    : QComboBox(parent)
{
    QStringList roots;
    for (const QFileInfo &root : QDir::drives())
        roots.append(root.absoluteFilePath());
    setDrives(roots);
    // The current folder picks the starting drive; no slot is connected yet to hear this change.
    setDrive(QDir::currentPath());
    connect(this, &QComboBox::activated, this, [this](int index) { take(itemText(index)); });
}

void DriveListBox::setDrives(const QStringList &roots)
{
    // The signals are blocked while the items are replaced. The kept drive is looked up again and
    // gives index -1 if it is gone.
    const QSignalBlocker quiet(this);
    clear();
    addItems(roots);
    setCurrentIndex(findText(m_drive));
}

bool DriveListBox::setDrive(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The most specific root the path lies on.
    QString best;
    for (int i = 0; i < count(); ++i) {
        const QString root = itemText(i);
        // Lengths are compared without the separator, so "/mnt/usb/" (8) beats "/" (1). An empty
        // best counts as 0, so any matching root replaces it.
        if (liesOn(absolute, root) && withoutSeparator(root).size() > withoutSeparator(best).size())
            best = root;
    }
    if (best.isEmpty())
        return false;
    take(best);
    return true;
}

void DriveListBox::take(const QString &drive)
{
    setCurrentIndex(findText(drive));
    // The index is updated even when the drive is the same, but change is raised only for a new
    // drive.
    if (drive == m_drive)
        return;
    m_drive = drive;
    emit change();
}

QString DriveListBox::currentFolderOf(const QString &drive) const
{
    const QString current = QDir::currentPath();
    return liesOn(current, drive) ? current : drive;
}

DirListBox::DirListBox(QWidget *parent)
    : QListWidget(parent)
{
    setPath(QDir::currentPath());
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { setPath(item->data(PathRole).toString()); });
}

bool DirListBox::setPath(const QString &path)
{
    if (!listable(path))
        return false;
    // This is compared before m_path is overwritten.
    const bool changed = path != m_path;
    m_path = path;
    // Listed again in any case, so that folders made meanwhile show.
    list();
    if (changed)
        emit change();
    return true;
}

void DirListBox::list()
{
    clear();
    // The folders from the root down to the current one, then its subfolders.
    const QString absolute = QDir::cleanPath(QFileInfo(m_path).absoluteFilePath());
    QStringList ancestors;
    for (QDir up(absolute);;) {
        // Each step up is prepended, so the list runs from the root down to the folder itself.
        // cdUp fails at the root, which ends the loop.
        ancestors.prepend(up.absolutePath());
        if (!up.cdUp())
            break;
    }
    int depth = 0;
    for (const QString &folder : std::as_const(ancestors)) {
        const QString name = QFileInfo(folder).fileName();
        auto *item
            = new QListWidgetItem(Indent.repeated(depth++) + (name.isEmpty() ? folder : name));
        item->setData(PathRole, folder);
        addItem(item);
    }
    // The last ancestor row, the current folder, becomes current before its subfolders are
    // appended.
    setCurrentRow(count() - 1);
    const QDir current(absolute);
    for (const QFileInfo &entry :
         current.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        // QDir lists a symbolic link among folders whatever its target is.
        if (!entry.isDir())
            continue;
        auto *item = new QListWidgetItem(Indent.repeated(depth) + entry.fileName());
        // The subfolders share the depth after the last ancestor, one step deeper than the current
        // folder.
        item->setData(PathRole, current.filePath(entry.fileName()));
        addItem(item);
    }
}

FileListBox::FileListBox(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // clear() and addItems() change the selection while relisting, and m_listing keeps these from
    // counting as a user's click.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_listing)
            emit click();
    });
}

bool FileListBox::setPath(const QString &path)
{
    // m_path changes only after a successful listing, so a failed path keeps the old list and
    // path.
    if (!list(path))
        return false;
    m_path = path;
    return true;
}

void FileListBox::setPattern(const QString &pattern)
{
    m_pattern = pattern;
    // The current folder is relisted with the new pattern; while no folder has been set yet, this
    // fails and lists nothing.
    list(m_path);
}

QString FileListBox::fileName() const
{
    const QList<QListWidgetItem *> selected = selectedItems();
    // Single selection mode means the first selected item is the only one.
    return selected.isEmpty() ? QString() : selected.first()->text();
}

bool FileListBox::list(const QString &path)
{
    if (!listable(path))
        return false;
    // m_listing is restored on every return path when the rollback goes out of scope.
    const QScopedValueRollback listing(m_listing, true);
    clear();
    // QDir matches name patterns without regard to case.
    addItems(
        QDir(path).entryList(QStringList{m_pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase));
    // The new listing starts with no current row, so fileName() is empty until the user picks a
    // name.
    setCurrentRow(-1);
    return true;
}
