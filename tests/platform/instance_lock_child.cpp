// Holds the instance lock of the folder given as argument, prints "locked"
// and waits to be killed.
#include "platform/instance_lock.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    InstanceLock lock(QString::fromLocal8Bit(argv[1]));
    if (!lock.TryLock())
        return 1;
    std::printf("locked\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}
