#include "TestSupport.h"

#include <QElapsedTimer>

void settleEvents()
{
    // Posted events can post more; a few passes with zero-time timers let them all run.
    for (int pass = 0; pass < 20; ++pass)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

LinkFixture::LinkFixture(const QList<quint8> &endpoints, bool plugged)
{
    LangBase = 100;
    if (plugged)
        board.plugIn(endpoints);
    link.setTerminal(&terminal);
}

int LinkFixture::load()
{
    return link.Load(folder.path());
}
