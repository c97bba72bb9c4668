#include <gtest/gtest.h>

#include <QCoreApplication>

#include <csignal>

// Tests run inside a Qt application object so that event loops, timers and
// file helpers behave as in the program.
int main(int argc, char **argv)
{
    // As the program does: a closed connection is an error, not SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
