#include <gtest/gtest.h>

#include <QApplication>

#include <csignal>

// Widget tests: a real QApplication on the offscreen platform unless the
// environment picks another (the end-to-end runs use Xvfb).
int main(int argc, char **argv)
{
    // As the program does: a closed connection is an error, not SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
