#include "MessageBoxes.h"

#include "MainWindow.h"

#include <QMessageBox>

void MessageBoxes::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, MainWindow::ProgramTitle, text, QMessageBox::Ok, m_parent);
    // Texts carry the board's answers and file paths: shown as they stand, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
