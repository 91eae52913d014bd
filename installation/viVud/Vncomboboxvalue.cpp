/*
 * A combo box that pairs each shown text with a value kept in a second list at the same position.
 * The texts live in m_items, whose change callback rebuilds the visible entries, and Value and
 * setValue translate between selection and value by index. Both lists must therefore be changed
 * together. OnChange reports choices and typing by the user, not selections set from code.
 */
#include "host/Vncomboboxvalue.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

TvnComboBoxValue::TvnComboBoxValue(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    setFocusPolicy(Qt::StrongFocus);
    m_items.OnChange.set([this] { syncEntries(); });
    connect(this, &QComboBox::activated, this, &TvnComboBoxValue::OnChange);
}

void TvnComboBoxValue::syncEntries()
{
    // Remembered apart from the text, since a selected entry may have an empty text.
    const bool hadSelection = currentIndex() >= 0;
    const QString previous = hadSelection ? itemText(currentIndex()) : QString();
    // Rebuilding moves the index several times; the blocker keeps listeners from seeing these
    // steps.
    const QSignalBlocker blocker(this);
    clear();
    addItems(m_items.Items());
    // Adding to an empty combo box selects its first entry; the selection follows the text only.
    setCurrentIndex(hadSelection ? findText(previous) : -1);
}

void TvnComboBoxValue::AddItemValue(const QString& text, const QString& value)
{
    // The value goes in first, so it is already in place when the change of m_items triggers the
    // rebuild.
    m_values.Add(value);
    m_items.Add(text);
}

void TvnComboBoxValue::InsertItemValue(int index, const QString& text, const QString& value)
{
    m_values.Insert(std::clamp(index, 0, m_values.Count()), value);
    m_items.Insert(std::clamp(index, 0, m_items.Count()), text);
}

void TvnComboBoxValue::ClearItemValues()
{
    m_values.Clear();
    m_items.Clear();
}

QString TvnComboBoxValue::Value() const
{
    const int index = currentIndex();
    // An entry without a matching value gives an empty string instead of reading past the list.
    return index >= 0 && index < m_values.Count() ? m_values[index] : QString();
}

void TvnComboBoxValue::setValue(const QString& value)
{
    const int index = m_values.IndexOf(value);
    // An unknown value yields -1 and so clears the selection, as does a value whose position has
    // no visible entry yet.
    setCurrentIndex(index < count() ? index : -1);
}

void TvnComboBoxValue::setItemIndex(int index)
{
    if (index >= -1 && index < count())
        setCurrentIndex(index);
}

TComboBoxStyle TvnComboBoxValue::Style() const
{
    return isEditable() ? TComboBoxStyle::csDropDown : TComboBoxStyle::csDropDownList;
}

void TvnComboBoxValue::SetStyle(TComboBoxStyle style)
{
    const bool editable = style == TComboBoxStyle::csDropDown;
    // Returning early also prevents a second connection to the same line edit, which would raise
    // OnChange twice per keystroke.
    if (editable == isEditable())
        return;
    setEditable(editable);
    if (QLineEdit* edit = lineEdit()) {
        // Each switch to editable creates a new line edit, so the read-only state has to be
        // applied again.
        edit->setReadOnly(m_readOnly);
        connect(edit, &QLineEdit::textEdited, this, &TvnComboBoxValue::OnChange);
    }
}

void TvnComboBoxValue::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (QLineEdit* edit = lineEdit())
        edit->setReadOnly(readOnly);
}

void TvnComboBoxValue::keyPressEvent(QKeyEvent* event)
{
    if (m_readOnly) {
        // An ignored event is passed on to the parent widget, so a read-only box does not swallow
        // it.
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TvnComboBoxValue::mousePressEvent(QMouseEvent* event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    QComboBox::mousePressEvent(event);
}

void TvnComboBoxValue::wheelEvent(QWheelEvent* event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void TvnComboBoxValue::showPopup()
{
    if (!m_readOnly)
        QComboBox::showPopup();
}
