#pragma once
// _Recordset: a cursor over shared rows with ADO's filter, sort, find, clone, bookmark and
// position rules. Recordsets are handed around as shared pointers, as ADO hands out interface
// references; clones share the rows and have their own cursor, filter and sort.
//
// Clones share the store and its cache of filtered and sorted views, so a clone given the same
// filter and sort text as its original reuses the original's index instead of rebuilding it.
//
// Decisions where ADO's documentation is silent (each has a test):
// - Sort is stable: rows with equal keys keep their order in the store. Nulls sort before every
//   value ascending, after every value descending. Strings compare by UTF-16 code units with
//   ASCII letter case ignored. Setting Sort keeps the current record current (first row when the
//   cursor was at BOF or EOF). Field names may be bracketed; an unknown field or a word other
//   than ASC/DESC after the name raises ado::Error (Kind::Criteria).
// - Criteria name fields by their field name (not the XML alias), ASCII case ignored; a name with
//   blanks or operator characters goes in [brackets]. Operators and AND/OR in any letter case.
// - Values: 'text' with '' for a quote; #'text'# takes the text as it is; #date#; numbers with
//   sign, '$', fraction and exponent. An unquoted word (NULL too) is an error.
// - Filter and Find compare strings with ASCII letter case ignored, for '=', '<' ... and LIKE alike.
// - LIKE takes a quoted pattern on a text field: '*' or '%' at the end (prefix) or at both ends
//   (contains); a wildcard anywhere else is an error, not a literal. '_' and '?' are literal.
//   Without a wildcard LIKE is '='.
// - AND binds tighter than OR: "A OR B AND C" is "A OR (B AND C)", an OR of AND groups, the only
//   shape the language has. An OR group in parentheses joined by AND, "(A OR B) AND C", is an
//   error that says how to write it.
// - Values are converted to the field's type: a number or quoted text that reads as a number for
//   numeric fields (compared exactly within 18 digits); 'True'/'False' or a number (non-zero is
//   true) for booleans; #date# or a quoted date for date/time fields; quoted text, or a number as
//   written, for text fields. Anything else, binary fields and #date# against text are errors.
// - Dates: yyyy-mm-dd (or /), m/d/yyyy or m/d/yy (yy below 30 is 20yy), optional time
//   hh:mm[:ss] after a blank or 'T' with optional AM/PM, or a time alone (the day 1899-12-30).
//   Milliseconds are an error. A date field compares at midnight; a time field uses the time.
// - A null cell meets no clause, '<>' included.
// - Criteria that cannot be used raise ado::Error (Kind::Criteria) and leave filter and cursor
//   as they were.
// - Setting a filter moves to the first visible row; clearing it ("" or blanks) moves to the
//   first row.
// - AbsolutePosition outside 1..RecordCount raises ado::Error (Kind::Position).
// - Find takes one clause. It starts on the current row (or start), offset by skipRecords in the
//   search direction. Forward from BOF starts on the first row, backward from EOF on the last;
//   forward at EOF and backward at BOF find nothing. A matching last row is found when the
//   search starts on it. No match leaves the cursor at EOF (forward) or BOF (backward).
// - Bookmarks are accepted by every recordset over the same store; one whose row the filter
//   hides raises ado::Error (Kind::Position).
// - A clone is read-only when asked with adLockReadOnly or when its original is.
// - Every cursor operation on a closed recordset raises ado::Error (Kind::Closed).

#include "platform/ado/Error.h"
#include "platform/ado/Field.h"
#include "platform/ado/RowStore.h"

#include <QString>
#include <QStringView>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace ado {

enum PositionEnum : int { adPosUnknown = -1,
    adPosBOF = -2,
    adPosEOF = -3 };
enum SearchDirectionEnum : int { adSearchForward = 1,
    adSearchBackward = -1 };
enum LockTypeEnum : int { adLockUnspecified = -1,
    adLockReadOnly = 1 };

// Identifies one row of a store; valid within the recordset that gave it and its clones.
struct Bookmark {
    const RowStore* store = nullptr;
    int row = -1;
    bool isValid() const { return store != nullptr && row >= 0; }
    friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;

class Recordset {
public:
    // An open recordset over the rows, cursor on the first row (BOF and EOF when empty).
    static RecordsetPtr create(RowStorePtr rows);

    // Read-only clone: same rows, its own cursor on the first row, no filter, no sort.
    RecordsetPtr clone(LockTypeEnum lock = adLockUnspecified) const;
    bool isReadOnly() const { return m_readOnly; }

    bool isOpen() const { return m_open; }
    void close();

    const RowStore& rows() const { return *m_rows; }
    const RowStorePtr& rowsPtr() const { return m_rows; }
    int fieldCount() const;
    const FieldDef& field(int index) const;
    int fieldIndex(QStringView name) const; // ASCII case ignored; -1 when none

    bool bof() const;
    bool eof() const;
    void moveFirst();
    void moveLast();
    void moveNext(); // error at EOF
    void movePrevious(); // error at BOF

    int recordCount() const; // rows visible under the filter; error when closed
    int absolutePosition() const; // 1-based, or adPosUnknown (empty), adPosBOF, adPosEOF
    void setAbsolutePosition(int position);

    Bookmark bookmark() const; // error at BOF/EOF
    void setBookmark(const Bookmark& bookmark); // error for a bookmark of other rows or hidden by the filter

    // Values of the current row (error at BOF/EOF).
    QVariant value(int fieldIndex) const;
    QVariant value(QStringView fieldName) const;
    bool isNull(int fieldIndex) const;

    // The store row shown at a 1-based position of the current view, without moving the cursor.
    int rowAt(int position) const;
    // The store rows of the current view in order (index 0 = position 1), for walks over it.
    const std::vector<int>& viewRows() const;
    // The current record's store row; -1 at BOF/EOF.
    int currentRow() const;
    // 1-based position of a store row in the current view; 0 when the row is not visible.
    int positionOfRow(int row) const;

    QString filter() const { return m_filterText; }
    void setFilter(const QString& criteria); // "" clears; ado::Error (Kind::Criteria) when unusable
    QString sort() const { return m_sortText; }
    void setSort(const QString& sortText); // "" restores store order

    // One criterion; starts at the current row (or start), offset by skipRecords.
    void find(const QString& criteria, int skipRecords = 0, SearchDirectionEnum direction = adSearchForward,
        std::optional<Bookmark> start = std::nullopt);

    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;
    ~Recordset();

private:
    struct Private;
    explicit Recordset(RowStorePtr rows);

    RowStorePtr m_rows;
    std::unique_ptr<Private> d;
    QString m_filterText;
    QString m_sortText;
    bool m_open = true;
    bool m_readOnly = false;
};

} // namespace ado
