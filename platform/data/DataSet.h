#pragma once
// Datasets with a current record that views follow: TDataSet with its current record,
// fields, locate and display formats; TADODataSet over an ado::Recordset; TDataSource that
// connects a dataset to its views. Views are told of changes through TDataSource's signals,
// which stay silent while controls are disabled and fire once when they are enabled again.
//
// Decisions:
// - A closed dataset reads RecNo 0, RecordCount 0, IsEmpty, Bof and Eof true; Locate finds
//   nothing. Moving it (First, Next, SetRecNo, GotoBookmark, ...) or sorting it raises
//   EDatabaseError "Cannot perform this operation on a closed dataset".
// - SetRecNo outside 1..RecordCount (so always on an empty dataset) does nothing.
// - AfterScroll is raised after Open, First, Last, a Next/Prior/MoveBy that was not already at
//   that end, SetRecNo and GotoBookmark to another record, a Locate that found, and after filter
//   and sort changes (the record number changes with them). It is raised while controls are
//   disabled too: it is the dataset's event, not a view notification.
// - EnableControls at zero tells views once: stateChanged if the open state differs from when
//   controls were disabled, dataSetChanged (followed by recordMoved) if contents, fields, filter
//   or order changed, otherwise recordMoved alone if the current record moved.
// - Locate compares the stored values (full precision, see FieldValueAt), strings with ASCII
//   letter case ignored under loCaseInsensitive (the recordset's rule), numbers by value whatever
//   their type, dates by wall clock. Each call walks the view; no index is kept behind it.

#include "platform/ado/Recordset.h"
#include "platform/core/Event.h"
#include "platform/data/FormatFloat.h"
#include "platform/data/Values.h"
#include "platform/core/MessageError.h"

#include <QDateTime>
#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace data {

// The class library's dataset error: a missing field, a closed dataset, a bad conversion.
class EDatabaseError : public platform::MessageError {
public:
    using MessageError::MessageError;
};

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftMemo,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftGuid,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
    ftLongWord,
    ftShortint,
    ftByte,
    ftSingle,
};

enum TFieldAttribute { faHiddenCol = 0x1,
    faReadonly = 0x2,
    faRequired = 0x4,
    faFixed = 0x8 };
Q_DECLARE_FLAGS(TFieldAttributes, TFieldAttribute)

enum TLocateOption { loCaseInsensitive = 0x1,
    loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)

// Identity of a record that survives sort and filter changes (a record number does not).
struct TBookmark {
    const void* rows = nullptr; // the rows it belongs to
    int row = -1;
    bool IsValid() const { return rows != nullptr && row >= 0; }
    friend bool operator==(const TBookmark&, const TBookmark&) = default;
};

struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0; // string length, or the numeric scale of BCD definitions
    int Precision = 0;
    TFieldAttributes Attributes;
};

class TDataSet;

// One field of a dataset; owned by its dataset and valid while the dataset stays open.
class TField {
public:
    TField(TDataSet* dataSet, int index, const TFieldDef& def);

    TDataSet* DataSet() const { return m_dataSet; }
    int Index() const { return m_index; } // position among the dataset's fields
    const QString& FieldName() const { return m_def.Name; }
    TFieldType DataType() const { return m_def.DataType; }
    int Size() const { return m_def.Size; }
    bool IsNumeric() const; // integer, float, currency and BCD kinds

    // Value of the dataset's active record; a null QVariant when there is none or the value is
    // null. A BCD field holds at most 4 decimals (an ado::Decimal rounded half away from zero), as
    // the class library's BCD field does; the recordset keeps the full value. An ftInteger field
    // made from a narrow numeric definition gives an int.
    QVariant Value() const;
    bool IsNull() const;
    // Plain text of Value: no display format; empty when null. Numbers in U.S. punctuation
    // without grouping and without trailing fraction zeros (1234.5), floats with 15 significant
    // digits, booleans "True"/"False", dates as the default display below, binary as hex.
    QString AsString() const;
    // Null gives 0, false or an invalid date; a value of another kind that does not convert
    // raises EDatabaseError ("'x' is not a valid integer value", ...).
    int AsInteger() const; // also when a number has a fraction or does not fit
    double AsFloat() const;
    bool AsBoolean() const; // numbers: not zero; texts "True"/"False"/"1"/"0", any case
    QDateTime AsDateTime() const; // dates at midnight, times on 1899-12-30; Qt::UTC wall clock

    // Text as shown in a grid: DisplayFormat for numeric and date/time fields (the class
    // library's FormatFloat / FormatDateTime pattern languages), plain text otherwise. It is
    // made from the stored value, so a BCD field shows all its decimals (and rounds them once).
    // Without a format: the plain text of the stored value (as AsString, but with all decimals);
    // date/times "yyyy-MM-dd hh:mm:ss", only the date when the time is midnight; dates
    // "yyyy-MM-dd"; times "hh:mm:ss".
    QString DisplayText() const;
    const QString& DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString& format);

    // The same for any record (1-based record number) without moving the dataset; null/empty
    // outside 1..RecordCount. O(1).
    QVariant ValueAt(int recNo) const;
    QString DisplayTextAt(int recNo) const;

private:
    QString displayTextOf(const QVariant& value) const;
    QVariant fieldValueOf(const QVariant& stored) const;

    TDataSet* m_dataSet;
    int m_index;
    TFieldDef m_def;
    QString m_displayFormat;
};

class TDataSet : public QObject {
    Q_OBJECT
    friend class TField; // a display format change repaints the views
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
    // loPartialKey: a string field matches when it begins with the key text.
    // EDatabaseError for an unknown field or a value count that does not match the fields.
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = {});

    // Bookmark of the active record; invalid when there is none.
    TBookmark GetBookmark() const;
    // Makes the bookmarked record current; EDatabaseError "Record not found" when it is not in
    // the current view (hidden by the filter, of other rows, invalid).
    void GotoBookmark(const TBookmark& bookmark);
    bool BookmarkValid(const TBookmark& bookmark) const;

    int FieldCount() const { return int(m_fields.size()); }
    TField* Fields(int index) const; // nullptr outside 0..FieldCount-1
    TField* FindField(const QString& name) const; // ASCII case ignored; nullptr when none
    TField* FieldByName(const QString& name) const; // EDatabaseError "Field 'x' not found"
    const std::vector<TFieldDef>& FieldDefs() const { return m_fieldDefs; }
    const TFieldDef& FieldDefByName(const QString& name) const; // EDatabaseError "Field 'x' not found"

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

    // Value of a field at a 1-based record number (the grid's random access), as stored: full
    // precision, before a field's own conversion (TField::ValueAt applies it). Null outside
    // 1..RecordCount. O(1), no cursor move.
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
    virtual int InternalRecNo() const = 0; // 0 when at no record
    virtual void InternalSetRecNo(int recNo) = 0;
    virtual bool InternalBof() const = 0;
    virtual bool InternalEof() const = 0;
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    virtual void InternalNext() = 0;
    virtual void InternalPrior() = 0;
    virtual void InternalApplyFilter() = 0; // Filter/Filtered changed while open
    virtual TBookmark InternalGetBookmark() const = 0; // of the active record
    virtual int InternalBookmarkRecNo(const TBookmark& bookmark) const = 0; // 0 when not in view
    // Locate's walk: the first record number whose fields meet their matchers, 0 when none.
    // Every call walks; a dataset over typed rows reads them without a value per record.
    virtual int InternalLocate(const std::vector<int>& fields, const std::vector<values::KeyMatcher>& matchers) const;

    void CheckActive() const; // EDatabaseError on a closed dataset
    void CreateFields(std::vector<TFieldDef> defs);
    void ClearFields();
    void SetActiveFlag(bool active) { m_active = active; }
    // Tells views (now, or when controls are enabled again).
    void NotifyDataSetChanged();
    void NotifyRecordMoved(); // also raises AfterScroll

private:
    void NotifyStateChanged();

    bool m_active = false;
    bool m_activeWhenDisabled = false;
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
// Sort are passed to the recordset, whose messages come back as EDatabaseError. The dataset keeps
// its own active record and moves the recordset's cursor with it, as the class library's active
// buffer does: code that moves the recordset itself (to a bookmark found on a clone) then sets
// RecNo to the recordset's AbsolutePosition, and the dataset scrolls there. Filter and sort
// through the dataset (Filter, Filtered, SetSort), not the recordset, so that its record number
// follows.
//
// Field types from ADO types: integers by width (tiny ftShortint, unsigned tiny ftByte, small
// ftSmallint, unsigned small ftWord, ftInteger, unsigned ftLongWord, big and unsigned big
// ftLargeint), adSingle ftSingle, adDouble ftFloat, adCurrency ftBCD (Size 4), adNumeric and
// adDecimal ftInteger when the scale is 0 and the precision 1..9, ftFMTBcd above precision 18,
// ftBCD otherwise (Size = the scale, also above 4), adBoolean ftBoolean, adDate and
// adDBTimeStamp ftDateTime, adDBDate ftDate, adDBTime ftTime, adVarChar ftString, adChar
// ftFixedChar, adLongVarChar ftMemo, adBSTR and adVarWChar ftWideString, adWChar
// ftFixedWideChar, adLongVarWChar ftWideMemo, adGUID ftGuid, adBinary ftBytes, adVarBinary and
// adLongVarBinary ftVarBytes. A hidden recordset field (rs:hidden) carries faHiddenCol, a field
// that may not be null faRequired, a fixed-length one faFixed.
//
// Turning filtering off keeps the current record current; turning it on (or changing the text
// while on) moves to the first visible record, as the recordset does. A refused filter leaves
// Filter and Filtered as they were. Sort keeps the current record current.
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
    TBookmark InternalGetBookmark() const override;
    int InternalBookmarkRecNo(const TBookmark& bookmark) const override;
    int InternalLocate(const std::vector<int>& fields, const std::vector<values::KeyMatcher>& matchers) const override;

private:
    int count() const;
    void syncCursor(); // the recordset's cursor onto the active record
    void takePositionFromCursor();

    ado::RecordsetPtr m_recordset;
    int m_recNo = 0; // active record; 0 when none
    bool m_bof = true;
    bool m_eof = true;
};

// Connects a dataset to its views; forwards the dataset's notifications. A dataset that is
// destroyed unbinds itself (dataSetReplaced).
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

} // namespace data

Q_DECLARE_OPERATORS_FOR_FLAGS(data::TFieldAttributes)
Q_DECLARE_OPERATORS_FOR_FLAGS(data::TLocateOptions)
