/*
 * A date field with a calendar popup that starts at today's date and raises OnChange for date
 * changes other than those made through SetDate, which sets a flag for the duration of the call.
 */
#include "host/Vnfdatetimepicker.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

TvnfDateTimePicker::TvnfDateTimePicker(QWidget* parent)
    : QDateEdit(QDate::currentDate(), parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!m_setting)
            emit OnChange();
    });
}

void TvnfDateTimePicker::SetDate(const QDate& value)
{
    QScopedValueRollback setting(m_setting, true);
    setDate(value);
}

void TvnfDateTimePicker::keyPressEvent(QKeyEvent* event)
{
    // Without free typing only the keys that step, move between parts or open the calendar work.
    if (!m_parseInput) {
        // Backspace and Delete are named because they carry no printable text. Arrow keys have no
        // text at all and pass through.
        const bool edits = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete
            || (!event->text().isEmpty() && event->text().front().isPrint());
        if (edits) {
            event->accept();
            return;
        }
    }
    QDateEdit::keyPressEvent(event);
}
