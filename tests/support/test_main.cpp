#include <gtest/gtest.h>

#include <QCoreApplication>

// Tests run inside a Qt application object so that event loops, timers and
// file helpers behave as in the program.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
