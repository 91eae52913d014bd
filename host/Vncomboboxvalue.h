#pragma once
// TvnComboBoxValue: a combo box with a value behind every entry. Items (texts) and Values are
// parallel lists: entry i shows Items[i] and stands for Values[i]. The combo box follows Items;
// fill it through Items/Values, AddItemValue or InsertItemValue, not through QComboBox::addItem.
// Property setters follow Qt's naming so that layouts (.ui files) can set them.

#include "host/HostExport.h"
#include "platform/core/StringList.h"

#include <QComboBox>
#include <QString>
#include <QStringList>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

enum class TComboBoxStyle {
    csDropDown, // the text can be typed
    csDropDownList, // choice from the list only
};

class VIVUD_EXPORT TvnComboBoxValue : public QComboBox {
    Q_OBJECT
    // For layouts: the texts and the values, set as whole lists.
    Q_PROPERTY(QStringList ItemTexts READ ItemTexts WRITE setItemTexts)
    Q_PROPERTY(QStringList ValueTexts READ ValueTexts WRITE setValueTexts)
    Q_PROPERTY(QString Value READ Value WRITE setValue)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE setItemIndex)
    Q_PROPERTY(int DropDownCount READ DropDownCount WRITE setDropDownCount)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)

public:
    explicit TvnComboBoxValue(QWidget* parent = nullptr);

    // After a change of Items the entry with the previously selected text stays selected;
    // when there is none, no entry is selected. Items().OnChange is the control's own handler.
    platform::TStringList& Items() { return m_items; }
    platform::TStringList& Values() { return m_values; }
    QStringList ItemTexts() const { return m_items.Items(); }
    void setItemTexts(const QStringList& texts) { m_items.Assign(texts); }
    QStringList ValueTexts() const { return m_values.Items(); }
    void setValueTexts(const QStringList& values) { m_values.Assign(values); }

    void AddItemValue(const QString& text, const QString& value);
    void InsertItemValue(int index, const QString& text, const QString& value);
    void ClearItemValues();

    // The selected entry's value; "" when none is selected or the entry has no value.
    QString Value() const;
    // Selects the first entry with this value, or none when no entry has it. No OnChange.
    void setValue(const QString& value);
    int ItemIndex() const { return currentIndex(); }
    // -1 selects none; an index outside the list is ignored. No OnChange.
    void setItemIndex(int index);

    // Named apart from QWidget::setStyle, which takes a widget style.
    TComboBoxStyle Style() const;
    void SetStyle(TComboBoxStyle style);
    int DropDownCount() const { return maxVisibleItems(); }
    void setDropDownCount(int count) { setMaxVisibleItems(count); }
    // The user cannot change the selection; code still can.
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    void showPopup() override;

signals:
    // The user chose an entry or typed into the text.
    void OnChange();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void syncEntries();

    platform::TStringList m_items;
    platform::TStringList m_values;
    bool m_readOnly = false;
};
