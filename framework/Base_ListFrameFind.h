#pragma once
// TvnFindDialog: the small modal window of the list's find action, a find text and a scope (one
// column or "<全部>"), built in code. Each press of its find button raises OnFind and leaves the
// window open, so that pressing again finds the next row.

#include "platform/core/Event.h"

#include <QObject>
#include <QString>

#include <memory>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class TvnComboBoxValue;

namespace data {
class TDataSet;
}

namespace grid {
class TColumnEh;
class TDBGridColumnsEh;
} // namespace grid

class TvnFindDialog : public QObject {
    Q_OBJECT
public:
    explicit TvnFindDialog(QObject* owner);
    ~TvnFindDialog() override;

    void AddScope(const QString& title, const QString& value);
    // Puts "<全部>" (value "All") in front of the column entries.
    void InsertAllScope();
    // The edit's text without leading and trailing blanks and control characters.
    QString FindText() const;
    void SetFindText(const QString& text);
    QString ScopeValue() const;
    // Selects the entry with that value; when none has it, the first entry and an empty find text.
    void SetScopeValue(const QString& value);
    // Shows the window modally; returns when it is closed.
    void Execute();

    platform::Event<void(TvnFindDialog* sender)> OnFind;

    QDialog* Form() const { return m_form.get(); }
    QLineEdit* FindEdit() const { return m_findEdit; }
    TvnComboBoxValue* ScopeList() const { return m_scopeList; }
    QPushButton* FindButton() const { return m_findButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }

private:
    std::unique_ptr<QDialog> m_form;
    QLineEdit* m_findEdit = nullptr;
    TvnComboBoxValue* m_scopeList = nullptr;
    QPushButton* m_findButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

namespace framework_detail {

// A column the find action offers and searches: visible, neither the check-box nor the status column.
bool IsSearchableColumn(const grid::TColumnEh& column);

// Moves the dataset to the next row after the current one, wrapping to the first, in which one
// of the searched columns (the one at columnIndex, or every searchable one for -1) shows the
// text (or a numeric field holds it as plain text). Returns false and leaves the current row
// when no other row has it.
bool FindNextRow(data::TDataSet* dataSet, const grid::TDBGridColumnsEh& columns, const QString& text, int columnIndex);

} // namespace framework_detail
