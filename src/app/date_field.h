#pragma once

class QDateEdit;
class QLabel;
class QWidget;

// The date field of the date screens: the system's short date with a
// four-digit year and a drop-down calendar whose week starts on Sunday,
// with Saturday and Sunday marked as the weekend.
void SetUpDateField(QDateEdit *field);

// Places the label and the field on one line, 4 pixels apart, centred as a
// pair in `area`.
void CentreDateLine(const QWidget *area, QLabel *label, QWidget *field);
