/*
 * Measuring helpers shared by the benchmarks. cpuSeconds reads the process's own processor time.
 * printTimedOutWait brackets one unanswered command through a BoardLink with that time and the
 * wall clock. bareRoundTrips drives two USB access objects of a simulated board directly, with no
 * BoardLink in between, to give a baseline.
 */
#include "BenchSupport.h"

#include <link/BoardLink.h>
#include <sys/resource.h>
#include <usbio/SimulatedBoard.h>
#include <usbio/USBIOCOMObject.h>

#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // tv_usec counts microseconds, so 2 s and 500000 us give 2.5 s.
    const auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void printTimedOutWait(BoardLink &link, const char *label)
{
    QElapsedTimer wall;
    const double cpuBefore = cpuSeconds();
    wall.start();
    // The board leaves C:99 unanswered, so this returns only once the link's reply time-out has
    // passed. The wall time is then about that time-out, and the CPU share shows how busy the wait
    // kept the process.
    const QString text = link.DownLoadCommand(QStringLiteral("C:99"));
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("%s: result \"%s\", wall %.3f s, CPU of the whole process %.4f s (%.2f %% of "
                "wall; goal under 1 %%)\n",
                label, qPrintable(text), wallSeconds, cpu, 100.0 * cpu / wallSeconds);
    std::fflush(stdout);
}

double bareRoundTrips(SimulatedBoard &board, const QByteArray &command, int count)
{
    USBIOCOMObject out(&board, QStringLiteral("out"));
    USBIOCOMObject in(&board, QStringLiteral("in"));
    UsbStatus status = StatusSuccess;
    out.CountDevices(BoardLink::BoardInterfaceGuid);
    out.AttachDevice(0, status);
    in.AttachDevice(0, status);
    out.BindEndpoint(0x02, status);
    in.BindEndpoint(0x82, status);
    in.PreparePipe(status);
    // Reading is started once, before the loop, and stays on for every round trip.
    in.BeginReading(BoardLink::PipeBufferSize, 5, 5, status);

    QEventLoop loop;
    QObject::connect(&in, &USBIOCOMObject::ReadComplete, &loop, &QEventLoop::quit);
    // Each write's result is taken and the writing ended here, so that the next round trip can
    // prepare the pipe and begin writing again.
    QObject::connect(&out, &USBIOCOMObject::WriteStatusAvailable, &out, [&] {
        qint32 id = 0;
        UsbStatus result = StatusSuccess;
        out.TakeWriteResult(id, result);
        out.EndWriting();
    });
    const QByteArray block = command.leftJustified(BoardLink::CommandBlockSize, ' ');
    QByteArray answer;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < count; ++i) {
        out.PreparePipe(status);
        // These are the same arguments BoardLink::startWriting passes for a command block when
        // WriteStatusFlag is set.
        out.BeginWriting(BoardLink::CommandBlockSize, 1, 5, -1, status);
        out.QueueWrite(block, 0, status);
        // Blocks until the answer's ReadComplete quits the loop. The answer is then taken off the
        // read pipe, one per round trip.
        loop.exec();
        qint32 n = 0;
        in.TakeReadBuffer(answer, n, status);
    }
    return wall.nsecsElapsed() / 1e9;
}
