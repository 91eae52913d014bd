/*
 * Checks that TvnfDateTimePicker raises OnChange when the user steps the date but not when code
 * sets it, and that typing has no effect once parse input is off.
 */
#include "tests/support/QtPrinters.h"
#include "host/Vnfdatetimepicker.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ViVudDatePicker, SetsAndGetsTheDateWithoutReportingAChange)
{
    TvnfDateTimePicker picker;
    QSignalSpy changes(&picker, &TvnfDateTimePicker::OnChange);
    picker.SetDate(QDate(2024, 3, 5));
    EXPECT_EQ(picker.GetDate(), QDate(2024, 3, 5));
    EXPECT_EQ(picker.text(), "2024-03-05");
    EXPECT_TRUE(picker.calendarPopup());
    EXPECT_EQ(changes.count(), 0);
}

TEST(ViVudDatePicker, WithoutParseInputTheDateIsSteppedNotTyped)
{
    TvnfDateTimePicker picker;
    picker.SetDate(QDate(2024, 3, 5));
    picker.setParseInput(false);
    picker.show();
    picker.setFocus();
    QSignalSpy changes(&picker, &TvnfDateTimePicker::OnChange);

    QTest::keyClicks(&picker, "1999");
    QTest::keyClick(&picker, Qt::Key_Backspace);
    EXPECT_EQ(picker.GetDate(), QDate(2024, 3, 5));
    EXPECT_EQ(changes.count(), 0);

    // Up steps the current section, so the day is chosen first: 5 March becomes 6 March with one
    // OnChange.
    picker.setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&picker, Qt::Key_Up);
    EXPECT_EQ(picker.GetDate(), QDate(2024, 3, 6));
    EXPECT_EQ(changes.count(), 1);
}

} // namespace
