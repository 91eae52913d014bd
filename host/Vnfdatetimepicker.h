#pragma once
// TvnfDateTimePicker: a date-only picker shown as a combo box with a calendar drop-down.

#include "host/HostExport.h"

#include <QDate>
#include <QDateEdit>

class QKeyEvent;

class VIVUD_EXPORT TvnfDateTimePicker : public QDateEdit {
    Q_OBJECT
    // False: the date cannot be typed, only stepped with the arrow keys or picked in the calendar.
    Q_PROPERTY(bool ParseInput READ ParseInput WRITE setParseInput)

public:
    explicit TvnfDateTimePicker(QWidget* parent = nullptr);

    QDate GetDate() const { return date(); }
    // No OnChange: only the user's changes are reported.
    void SetDate(const QDate& value);

    bool ParseInput() const { return m_parseInput; }
    void setParseInput(bool parseInput) { m_parseInput = parseInput; }

signals:
    // The user changed the date.
    void OnChange();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_parseInput = false;
    bool m_setting = false;
};
