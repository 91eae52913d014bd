#pragma once
// TBaseListFrame: the reusable list of the module. A read-only grid over one dataset, a context
// menu and a fixed set of list actions. The frame does not know what it lists: its user supplies
// the rows through OnRefresh and the meaning of each action through the node events, which
// return true when the list is to be reloaded. Rows are identified by their node ID, the value
// of the key field(s) named in LookField (a QVariantList for several fields, null for no row),
// so the current row and the ticks survive every reload.
//
// Optional features, each switched by a property: title-click sorting (SortEnabled), the column
// chooser submenu (ColVisibility), check-box multi-selection (MultiSelect, MultiSelectEx,
// OnCanSelect), the verification columns (VerifyEnabled, VerifyModes) and the find dialog
// (FindEnabled).
//
// Actions: each is a TListAction (a QAction with a replaceable execute handler and update
// handler). Their keys are answered anywhere in the frame's window by the frame brought to the
// front last (SetZOrder(true)), hidden actions included, except keys that a focused text or
// choice control outside the frame needs itself. The update handlers
// run through UpdateActions(), which the frame calls after every load, move of the current row
// and change of the selection; a user whose own handlers read other state (rights, the visible
// frame) calls it too when that state changes.
//
// Errors are never swallowed: an exception from OnRefresh, the dataset or a missing key field
// leaves the frame's operation after the cursor and the dataset's display updates have been
// restored, and reaches the caller (the host reports it at the event loop).

#include "platform/core/Event.h"
#include "platform/data/DataSet.h"
#include "platform/grid/ColumnEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/PopupMenu.h"

#include <QAction>
#include <QFlags>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <memory>

class TVariantList;
class TvnFindDialog;

namespace Ui {
class TBaseListFrame;
}

namespace ado {
class Recordset;
}

namespace framework_detail {
class TKeyReader;
class TFrameSelection;
class TColumnMenu;
class TFrameShortcuts;
} // namespace framework_detail

// Events of the frame. Arguments the handler may change are references.
using TRefreshEvent = platform::Event<void(data::TDataSet*& ADataSet)>;
using TAddNodeEvent = platform::Event<bool(QVariant& NodeID)>;
using TEditNodeEvent = platform::Event<bool(const QVariant& NodeID)>;
using TCanSelectEvent = platform::Event<void(const QVariant& NodeID, bool& CanSelect)>;
using TMultiSelectAction = platform::Event<void(QObject* Sender, QVariant& ASelects, const QString& act)>;

// A list action: Qt's action with a replaceable execute handler and an update handler that
// decides its enabled state.
// OnExecute runs when the action is triggered (menu entry, toolbar button, shortcut); a
// triggered action without OnExecute does nothing. OnUpdate decides the enabled state through
// SetEnabled; Update() runs it. Enabled and shown are separate, as they are for the frame's
// keys: a hidden action keeps its enabled state and still answers its shortcut, where Qt
// reports every hidden action as disabled.
class TListAction : public QAction {
    Q_OBJECT
public:
    TListAction(const QString& caption, int imageIndex, QObject* owner);

    int ImageIndex() const { return m_imageIndex; }

    // The state its update handler gave it, also while it is hidden.
    bool Enabled() const { return isVisible() ? isEnabled() : m_enabled; }
    void SetEnabled(bool enabled);

    platform::Event<void(QObject* Sender)> OnExecute;
    platform::Event<void(QAction* Sender)> OnUpdate;

    // Runs OnUpdate with the action as sender; false when there is none.
    bool Update();
    // Update, then OnExecute when enabled; false when nothing ran.
    bool Execute();

private:
    int m_imageIndex;
    bool m_enabled = true;
};

class TBaseListFrame : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString ID READ ID WRITE SetID)
    Q_PROPERTY(bool SortEnabled READ SortEnabled WRITE SetSortEnabled)
    Q_PROPERTY(bool FindEnabled READ FindEnabled WRITE SetFindEnabled)
    Q_PROPERTY(bool ColVisibility READ ColVisibility WRITE SetColVisibility)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(bool MultiSelectEx READ MultiSelectEx WRITE SetMultiSelectEx)
    Q_PROPERTY(QString LookField READ LookField WRITE SetLookField)
    Q_PROPERTY(bool VerifyEnabled READ VerifyEnabled WRITE SetVerifyEnabled)
    Q_PROPERTY(TVerifyModes VerifyModes READ VerifyModes WRITE SetVerifyModes)

public:
    enum TVerifyMode { vmUndo = 0x1,
        vmUnVerify = 0x2 };
    Q_DECLARE_FLAGS(TVerifyModes, TVerifyMode)
    Q_FLAG(TVerifyModes)

    explicit TBaseListFrame(QWidget* parent = nullptr);
    ~TBaseListFrame() override;
    TBaseListFrame(const TBaseListFrame&) = delete;
    TBaseListFrame& operator=(const TBaseListFrame&) = delete;

    // ---- components of the layout (owned by the frame)
    grid::TDBGridEh* DBGridEh1 = nullptr;
    data::TDataSource* dsData = nullptr;
    grid::TPopupMenu* PopupMenu1 = nullptr;

    TListAction* acAdd = nullptr; // "新建", Insert
    TListAction* acOpen = nullptr; // "查看", Enter; hidden until OnOpenNode is set
    TListAction* acEdit = nullptr; // "编辑"
    TListAction* acDel = nullptr; // "删除", Delete
    TListAction* acUndo = nullptr; // "撤销"
    TListAction* acVerify = nullptr; // "复核"
    TListAction* acUnVerify = nullptr; // "取消复核"
    TListAction* acRefresh = nullptr; // "刷新", F5
    TListAction* acFind = nullptr; // "查找", Ctrl+F
    TListAction* acClose = nullptr; // "关闭"
    // The actions in their declared order (the action list).
    const QList<TListAction*>& ActionList1() const { return m_actions; }

    grid::TMenuItem* NacOpen = nullptr;
    grid::TMenuItem* NacVerify = nullptr;
    grid::TMenuItem* NacUnVerify = nullptr;
    grid::TMenuItem* Nac_Sep1 = nullptr;
    grid::TMenuItem* NacAdd = nullptr;
    grid::TMenuItem* NacEdit = nullptr;
    grid::TMenuItem* NacDel = nullptr;
    grid::TMenuItem* NacUndo = nullptr;
    grid::TMenuItem* Nac_Sep2 = nullptr;
    grid::TMenuItem* NacRefresh = nullptr;
    grid::TMenuItem* NacFind = nullptr;

    // The 30 glyphs of 16 by 16 pixels the actions' image indexes refer to.
    static const QList<QIcon>& ImageList();

    // ---- properties
    QString ID() const { return m_id; }
    void SetID(const QString& id) { m_id = id; }
    bool SortEnabled() const { return m_sortEnabled; }
    void SetSortEnabled(bool on);
    bool FindEnabled() const;
    void SetFindEnabled(bool on);
    bool ColVisibility() const { return m_colVisibility; }
    void SetColVisibility(bool on);
    bool MultiSelect() const;
    virtual void SetMultiSelect(bool on);
    bool MultiSelectEx() const { return m_multiSelectEx; }
    void SetMultiSelectEx(bool on) { m_multiSelectEx = on; }
    // Normalised: blanks trimmed, ";" and "|" read as ",", one leading and one trailing "," dropped.
    QString LookField() const { return m_lookField; }
    void SetLookField(const QString& value);
    // The key field names parsed from LookField.
    const QStringList& KeyFields() const;
    bool VerifyEnabled() const { return m_verifyEnabled; }
    virtual void SetVerifyEnabled(bool on);
    TVerifyModes VerifyModes() const { return m_verifyModes; }
    virtual void SetVerifyModes(TVerifyModes modes);

    // ---- events
    TCanSelectEvent OnCanSelect;
    TMultiSelectAction MultiSelectAction; // kept for descendants; the frame never raises it
    TRefreshEvent OnRefresh;
    TAddNodeEvent OnAddNode;
    TEditNodeEvent OnEditNode;
    TEditNodeEvent OnDelNode;
    TEditNodeEvent OnVerifyNode;
    TEditNodeEvent OnUndoNode;
    TEditNodeEvent OnUnVerifyNode;
    // Setting a handler shows "查看" and the separator above "新建" and makes "查看" the menu's
    // default entry; clearing it later hides nothing.
    const TEditNodeEvent& OnOpenNode() const { return m_onOpenNode; }
    platform::HandlerToken SetOnOpenNode(TEditNodeEvent::Function handler);

    // ---- load and node IDs
    // Reloads through OnRefresh and positions on NodeID (null: on the current row's ID).
    virtual void LoadList(QVariant NodeID);
    // LoadList(null); then, with multi-selection on and nothing ticked, ticks the current row.
    void RefreshList();
    // Node ID of the current row; null when there is none.
    QVariant GetNodeID() const;
    // Node ID of the dataset's current row, or of the recordset's current row when one is given.
    QVariant GetRowNodeID(const data::TDataSet* dataSet, const ado::Recordset* recordset = nullptr) const;
    // Set by every load that finds its dataset open: node IDs are read from the ADO recordset
    // (full precision of wide BCD keys, hidden key columns) instead of the dataset's fields.
    bool KeysFromRecordset() const;

    // ---- columns
    // Screen pixels per inch: the row height is given at 96.
    int PixelsPerInch() const;
    // Pixels of the grid per pixel of a column specification. Specified widths were made for a
    // 9-point font whose Latin letters average 6 pixels at 96 dots per inch: they scale with
    // the dots per inch and with the grid font's letters against that font's at the same
    // resolution, which comes to the grid font's average letter width over 6.
    double ColumnWidthScale() const;
    // The column bound to the field (ASCII case ignored); appended with a centred title when
    // none is and autoCreate is true; nullptr otherwise.
    grid::TColumnEh* FindColumn(const QString& fieldName, bool autoCreate);
    // Applies a column specification such as "width=200;title=账套名称;align=left"; its width
    // is scaled by ColumnWidthScale.
    void SetColumnSpec(grid::TColumnEh* column, const QString& spec);

    // ---- selection (while MultiSelect is on)
    // The ticked node IDs in the order they were ticked; nullptr while multi-selection is off.
    TVariantList* SelectList() const;
    // Record number where the next Shift-click range starts; -1 for none.
    int AnchorRow() const;
    // Drops ticked IDs whose rows are gone or refused by OnCanSelect (the load runs it). Rows
    // that the dataset's filter hides are not gone: their ticks come back with them.
    void PruneSelection();
    // The ticked IDs whose rows the list shows (its filter hides the others), in tick order.
    void GetShownSelection(TVariantList& shown) const;
    // Their number, current whenever the ticks, the rows or the filter change.
    int ShownSelectCount() const { return m_shownTicks; }

    // ---- sorting
    // Sorts the grid's open ADO dataset by the field and sets the title markers.
    static void SortByField(grid::TDBGridEh* grid, const QString& fieldName);

    // ---- the frame in front
    // Raises (true) or lowers the frame; the frame brought to the top takes the focus and answers
    // the list keys in its window.
    virtual void SetZOrder(bool TopMost);
    // Runs every action's update handler.
    void UpdateActions();

signals:
    // The ticks changed, or the rows or the filter that decide which of them are shown.
    void SelectListChanged();

public:
    // ---- the last find (kept for the frame's lifetime)
    QString LastFindText() const { return m_lastFindText; }
    QString LastFindScope() const { return m_lastFindScope; }

    // ---- handlers (connected in code by the constructor and the feature setters)
    void acAddExecute(QObject* Sender);
    void acOpenExecute(QObject* Sender);
    void acEditExecute(QObject* Sender);
    void acDelExecute(QObject* Sender);
    void acVerifyExecute(QObject* Sender);
    void acUndoExecute(QObject* Sender);
    void acUnVerifyExecute(QObject* Sender);
    void acRefreshExecute(QObject* Sender);
    void acFindExecute(QObject* Sender);
    void acCloseExecute(QObject* Sender);
    void acSelectUpdate(QAction* Sender);
    void acFindUpdate(QAction* Sender);
    void GridListDblClick(const QPoint& pos);
    void DBGridEh1GetCellParams(grid::TColumnEh* column, grid::TColCellParamsEh& params);
    void DBGridEh1KeyDown(int& key, Qt::KeyboardModifiers shift);
    void GridTitleBtnClick(int index, grid::TColumnEh* column);
    void GridTitleClick(grid::TColumnEh* column);
    void GridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos);
    void GridPopup(grid::TPopupMenu* Sender);
    void ColumnItemClick(grid::TMenuItem* Sender);
    void SelectColumnGetCellParams(grid::TColumnEh* column, grid::TColCellParamsEh& params);

private:
    void createActions();
    void createPopupMenu();
    void runNodeAction(const TEditNodeEvent& event, bool reloads);
    QVariant actionNodeId() const;
    bool hasRows() const;
    // The ID of the row being painted; null (not an error) when a key field is missing.
    QVariant paintedRowId() const;
    bool locateNode(data::TDataSet* dataSet, const QVariant& nodeId) const;
    void changeFrozenCols(int delta);
    void showVerifyActions();
    void selectionChanged();
    void countShownTicks();
    void search(TvnFindDialog* dialog);

    std::unique_ptr<Ui::TBaseListFrame> ui;
    QList<TListAction*> m_actions;
    QString m_id;
    bool m_sortEnabled = false;
    bool m_colVisibility = false;
    bool m_multiSelectEx = false;
    bool m_verifyEnabled = false;
    TVerifyModes m_verifyModes = vmUndo;
    QString m_lookField;
    TEditNodeEvent m_onOpenNode;
    // The multi-selection's grid handlers, removed with it unless replaced meanwhile.
    platform::HandlerToken m_titleClickToken;
    platform::HandlerToken m_mouseDownToken;
    QString m_lastFindText;
    QString m_lastFindScope;
    std::unique_ptr<framework_detail::TKeyReader> m_keys;
    std::unique_ptr<framework_detail::TFrameSelection> m_selection;
    std::unique_ptr<framework_detail::TColumnMenu> m_columnMenu;
    framework_detail::TFrameShortcuts* m_shortcuts = nullptr;
    int m_shownTicks = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TBaseListFrame::TVerifyModes)
