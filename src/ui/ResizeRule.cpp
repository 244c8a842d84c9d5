#include "MainWindow.h"

void MainWindow::Form_Resize() {}
