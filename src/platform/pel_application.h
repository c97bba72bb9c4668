#pragma once

#include <QApplication>

// The program's application object: an exception that escapes an event
// handler goes to the crash reporter, which shows its message, and the
// event loop goes on. main.cpp creates it in place of QApplication.
class PelApplication : public QApplication
{
    Q_OBJECT

public:
    PelApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
