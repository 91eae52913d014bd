#pragma once
// Datasets in the manner of the original class library: TDataSet with its current record,
// fields, locate and display formats; TADODataSet over an ado::Recordset; TDataSource that
// connects a dataset to its views. Views are told of changes through TDataSource's signals,
// which stay silent while controls are disabled and fire once when they are enabled again.

#include "platform/ado/Recordset.h"
#include "platform/core/Event.h"

#include <QDateTime>
#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <vector>

namespace data {

// The class library's dataset error: a missing field, a closed dataset, a bad conversion.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate,
    ftTime, ftDateTime, ftBytes, ftVarBytes, ftMemo, ftFixedChar, ftWideString, ftLargeint, ftGuid,
    ftFMTBcd, ftFixedWideChar, ftWideMemo, ftLongWord, ftShortint, ftByte, ftSingle,
};

enum TFieldAttribute { faHiddenCol = 0x1, faReadonly = 0x2, faRequired = 0x4, faFixed = 0x8 };
Q_DECLARE_FLAGS(TFieldAttributes, TFieldAttribute)

enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)

struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;       // string length, or the numeric scale of BCD definitions
    int Precision = 0;
    TFieldAttributes Attributes;
};

class TDataSet;

// One field of a dataset; owned by its dataset and valid while the dataset stays open.
class TField {
public:
    TField(TDataSet* dataSet, int index, const TFieldDef& def);

    TDataSet* DataSet() const { return m_dataSet; }
    int Index() const { return m_index; }            // position among the dataset's fields
    const QString& FieldName() const { return m_def.Name; }
    TFieldType DataType() const { return m_def.DataType; }
    int Size() const { return m_def.Size; }
    bool IsNumeric() const;                          // integer, float, currency and BCD kinds

    // Value of the dataset's active record. A BCD field holds at most 4 decimals, as the class
    // library's BCD field does; the recordset keeps the full value.
    QVariant Value() const;
    bool IsNull() const;
    QString AsString() const;   // plain text: no display format; empty when null
    int AsInteger() const;      // EDatabaseError when the value is not an integer
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;

    // Text as shown in a grid: DisplayFormat for numeric and date/time fields (the class
    // library's FormatFloat / FormatDateTime pattern languages), plain text otherwise.
    QString DisplayText() const;
    const QString& DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString& format);

    // The same for any record (1-based record number) without moving the dataset.
    QVariant ValueAt(int recNo) const;
    QString DisplayTextAt(int recNo) const;

private:
    QString displayTextOf(const QVariant& value) const;

    TDataSet* m_dataSet;
    int m_index;
    TFieldDef m_def;
    QString m_displayFormat;
};

class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject* owner = nullptr);
    ~TDataSet() override;

    bool Active() const { return m_active; }
    void Open();
    void Close();
    bool IsEmpty() const;

    int RecordCount() const;
    // 1-based number of the active record; 0 when there is none. While a view paints a row
    // (ActiveRecordScope), the painted row.
    int RecNo() const;
    void SetRecNo(int recNo); // moves and raises AfterScroll; out of range: nothing happens
    bool Bof() const;
    bool Eof() const;
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveBy(int distance);

    // Finds the first record whose key fields ("a;b") equal the values (one value, or a
    // QVariantList for several fields) and makes it current. False leaves the cursor.
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = {});

    int FieldCount() const { return int(m_fields.size()); }
    TField* Fields(int index) const;
    TField* FindField(const QString& name) const;  // ASCII case ignored; nullptr when none
    TField* FieldByName(const QString& name) const; // EDatabaseError "Field 'x' not found"
    const std::vector<TFieldDef>& FieldDefs() const { return m_fieldDefs; }

    QString Filter() const { return m_filter; }
    void SetFilter(const QString& filter);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);

    // Nesting count: views are told nothing while above zero, and repaint once when it returns to zero.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    platform::Event<void(TDataSet*)> AfterScroll;

    // Temporarily makes a record the active one for reading (a view painting it); no scroll event.
    class ActiveRecordScope {
    public:
        ActiveRecordScope(const TDataSet* dataSet, int recNo);
        ~ActiveRecordScope();
        ActiveRecordScope(const ActiveRecordScope&) = delete;
        ActiveRecordScope& operator=(const ActiveRecordScope&) = delete;

    private:
        const TDataSet* m_dataSet;
        int m_previous;
    };

    // Value of a field at a 1-based record number (the grid's random access).
    virtual QVariant FieldValueAt(int recNo, int fieldIndex) const = 0;

signals:
    // Contents, fields, filter or order changed: views reset.
    void dataSetChanged();
    // The current record moved.
    void recordMoved();
    // Opened or closed.
    void stateChanged();

protected:
    // Implemented by the kind of dataset over its rows.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual int InternalRecordCount() const = 0;
    virtual int InternalRecNo() const = 0;  // 0 when at no record
    virtual void InternalSetRecNo(int recNo) = 0;
    virtual bool InternalBof() const = 0;
    virtual bool InternalEof() const = 0;
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    virtual void InternalNext() = 0;
    virtual void InternalPrior() = 0;
    virtual void InternalApplyFilter() = 0;   // Filter/Filtered changed while open

    void CreateFields(std::vector<TFieldDef> defs);
    void ClearFields();
    void SetActiveFlag(bool active) { m_active = active; }
    // Tells views (now, or when controls are enabled again).
    void NotifyDataSetChanged();
    void NotifyRecordMoved(); // also raises AfterScroll

private:
    bool m_active = false;
    QString m_filter;
    bool m_filtered = false;
    int m_disableCount = 0;
    bool m_pendingDataSetChanged = false;
    bool m_pendingRecordMoved = false;
    mutable int m_paintRecNo = 0;
    std::vector<TFieldDef> m_fieldDefs;
    std::vector<std::unique_ptr<TField>> m_fields;
};

// Dataset over an ADO recordset. Setting Recordset opens the dataset on it; Filter, Filtered and
// Sort are the recordset's own.
class TADODataSet : public TDataSet {
    Q_OBJECT
public:
    explicit TADODataSet(QObject* owner = nullptr);

    ado::RecordsetPtr Recordset() const { return m_recordset; }
    void SetRecordset(ado::RecordsetPtr recordset);

    QString Sort() const;
    void SetSort(const QString& sort); // EDatabaseError when the recordset refuses the text

    QVariant FieldValueAt(int recNo, int fieldIndex) const override;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    int InternalRecordCount() const override;
    int InternalRecNo() const override;
    void InternalSetRecNo(int recNo) override;
    bool InternalBof() const override;
    bool InternalEof() const override;
    void InternalFirst() override;
    void InternalLast() override;
    void InternalNext() override;
    void InternalPrior() override;
    void InternalApplyFilter() override;

private:
    ado::RecordsetPtr m_recordset;
};

// Connects a dataset to its views; forwards the dataset's notifications.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner = nullptr);

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);

signals:
    void dataSetReplaced(); // another dataset (or none) is bound
    void dataSetChanged();
    void recordMoved();
    void stateChanged();

private:
    QPointer<TDataSet> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
};

// The class library's FormatFloat: sections "pos;neg;zero", '0' and '#' digits, '.', ',' for
// thousands, 'E+'/'E-' exponents, quoted literals. "####,0.00" gives 1,234.50 and -0.50.
QString FormatFloat(const QString& format, double value);
QString FormatDecimal(const QString& format, const ado::Decimal& value);

} // namespace data

Q_DECLARE_OPERATORS_FOR_FLAGS(data::TFieldAttributes)
Q_DECLARE_OPERATORS_FOR_FLAGS(data::TLocateOptions)
