#include "MessageBoxes.h"

#include "MainWindow.h"

#include <QMessageBox>

void MessageBoxes::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, MainWindow::ProgramTitle, text, QMessageBox::Ok, m_parent);
    box.exec();
}
