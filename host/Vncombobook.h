#pragma once
// TvnComboBook: the account-set chooser. BookType names what it offers, as "+"-joined parts:
// a host dictionary of account sets ("基金账套", "用户账套", "管理账套") or "[公共]", the
// common pseudo account set with code 0, which always stands first. Entries show the code and
// the name; the first entry is selected after loading. Property setters follow Qt's naming so
// that layouts (.ui files) can set them.

#include "host/HostExport.h"

#include <QComboBox>
#include <QString>
#include <QStringList>

class QKeyEvent;

inline constexpr const char* CommonAccountSetName = "[公共]";
inline constexpr const char* CommonAccountSetCode = "0";

class VIVUD_EXPORT TvnComboBook : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString BookType READ BookType WRITE setBookType)
    Q_PROPERTY(int EntryID READ EntryID WRITE setEntryID)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE setMultiSelect)
    Q_PROPERTY(bool DropDownAutoWidth READ DropDownAutoWidth WRITE setDropDownAutoWidth)

public:
    explicit TvnComboBook(QWidget* parent = nullptr);

    QString BookType() const { return m_bookType; }
    // Loads the account sets of the new type (no OnChange for the load itself).
    void setBookType(const QString& bookType);
    // Loads the entries again from the host, keeping the selected code when it is still offered.
    void Reload();
    // The host's message when the last load could not get a dictionary ("" after a good load);
    // the entries then hold what could be loaded.
    QString LoadError() const { return m_loadError; }

    // Which of the host's entry points the chooser serves; stored for the host.
    int EntryID() const { return m_entryId; }
    void setEntryID(int entryId) { m_entryId = entryId; }
    // The chooser offers single selection only; the flag is kept as layouts set it.
    bool MultiSelect() const { return m_multiSelect; }
    void setMultiSelect(bool multiSelect) { m_multiSelect = multiSelect; }
    // The drop-down list is made as wide as its longest entry.
    bool DropDownAutoWidth() const { return m_dropDownAutoWidth; }
    void setDropDownAutoWidth(bool autoWidth) { m_dropDownAutoWidth = autoWidth; }

    // The selected account set's code, "" when none is selected.
    QString Code() const;
    QStringList Codes() const;
    // Selects the account set with this code (surrounding blanks ignored) and raises OnChange
    // when the selection changed; false, and the selection unchanged, when none has the code.
    bool SelectByCode(const QString& code);

    void showPopup() override;

signals:
    // The selection changed, by the user or by SelectByCode.
    void OnChange();
    // Before the control's own key handling; a handler that sets key to 0 consumes the key.
    void OnKeyDown(int& key, Qt::KeyboardModifiers shift);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_bookType;
    QString m_loadError;
    int m_entryId = 0;
    bool m_multiSelect = false;
    bool m_dropDownAutoWidth = false;
    bool m_loading = false;
};
