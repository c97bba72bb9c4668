/*
 * Prepares the date controls shared by the date screens: it formats and decorates a QDateEdit,
 * centres a label and field pair, turns a stored date text into a QDate and turns Return or Enter
 * into a click on the Next button.
 */
#include "app/date_field.h"

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QTextCharFormat>

void SetUpDateField(QDateEdit *field)
{
    const RegionalSettings &regional = Platform::regional();
    QString format = regional.shortDateFormat();
    // Each '/' in the regional short format becomes the regional separator, so "dd/MM/yyyy" with
    // separator "." displays as "dd.MM.yyyy".
    format.replace(QLatin1Char('/'), regional.dateSeparator());
    field->setDisplayFormat(format);
    field->setCalendarPopup(true);
    QCalendarWidget *calendar = field->calendarWidget();
    calendar->setFirstDayOfWeek(Qt::Sunday);
    QTextCharFormat weekend;
    weekend.setForeground(QColor(128, 0, 0));
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
}

void CentreDateLine(const QWidget *area, QLabel *label, QWidget *field)
{
    // Sized first so the label's width used below matches its text.
    label->adjustSize();
    // Example: area 300 wide, field 100, label 60 gives left = 150 - 164/2 = 68, and the field
    // starts at 68 + 60 + 4 = 132.
    const int left = area->width() / 2 - (field->width() + label->width() + 4) / 2;
    label->move(left, area->height() / 2 - label->height() / 2);
    field->move(left + label->width() + 4, area->height() / 2 - field->height() / 2);
}

QDate StoredDateOrToday(const QString &stored)
{
    if (!stored.isEmpty()) {
        try {
            // parseDate throws PelConvertError on text it cannot read; that case falls through to
            // today.
            return Platform::regional().parseDate(stored);
        } catch (const PelConvertError &) {
            // No date: today, as for an empty text.
        }
    }
    return Platform::clock().today();
}

void ClickNextOnEnter(int key, QAbstractButton *next)
{
    // Key_Return is the main keyboard key and Key_Enter the keypad one; a null or disabled button
    // is ignored.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && next && next->isEnabled())
        next->click();
}
