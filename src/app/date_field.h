#pragma once

#include <QDate>

class QAbstractButton;
class QDateEdit;
class QLabel;
class QString;
class QWidget;

// The date field of the date screens: the system's short date with a
// four-digit year and a drop-down calendar whose week starts on Sunday,
// with Saturday and Sunday marked as the weekend.
void SetUpDateField(QDateEdit *field);

// Places the label and the field on one line, 4 pixels apart, centred as a
// pair in `area`.
void CentreDateLine(const QWidget *area, QLabel *label, QWidget *field);

// The date a profile keeps as text in the regional format; today when the
// text is empty or no date, rather than a blank field.
QDate StoredDateOrToday(const QString &stored);

// Return or Enter released in a date field clicks `next` when it is there
// and enabled.
void ClickNextOnEnter(int key, QAbstractButton *next);
