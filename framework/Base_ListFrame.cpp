/*
 * Runs a list of database rows in a grid: loading, ticking, sorting, searching, colouring, and the
 * toolbar and menu actions on the chosen row. The rows come from the owner through OnRefresh, and
 * each is known by a node id read from the key fields in the look field, which is how the position
 * is found again after a reload. Node actions pass such an id to the owner's handler and, except
 * for opening, reload when it returns true. Changes of the ticks end in selectionChanged, which
 * brings the grid, the tick count, the actions and the listeners up to date.
 */
#include "framework/Base_ListFrame.h"

#include "framework/Base_ListFrameColumnMenu.h"
#include "framework/Base_ListFrameFind.h"
#include "framework/Base_ListFrameNodeIds.h"
#include "framework/Base_ListFrameSelection.h"
#include "framework/Base_ListFrameShortcuts.h"
#include "framework/Base_ListFrameSpec.h"
#include "host/Vnwaitform.h"
#include "platform/core/AsciiRules.h"
#include "platform/core/HandlerErrors.h"
#include "platform/data/Values.h"
#include "services/vnPubUtils.h"
#include "ui_Base_ListFrame.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>

#include <optional>

using framework_detail::TNodeIdReader;

// Outside any namespace: the registration function the resource compiler writes is global.
// The glyphs live in this static library, so they must be registered by hand.
static QList<QIcon> LoadGlyphs()
{
    Q_INIT_RESOURCE(list);
    constexpr int glyphCount = 30;
    QList<QIcon> icons;
    // Two digits with a leading zero: index 2 loads glyph_02.png and the last one is glyph_29.png.
    // A higher glyph index in createActions needs a larger count here.
    for (int i = 0; i < glyphCount; ++i)
        icons.append(QIcon(QStringLiteral(":/list/glyph_%1.png").arg(i, 2, 10, QLatin1Char('0'))));
    return icons;
}

namespace {

// The tick column's field name. Its check state comes from the selection and not from a value in
// the data set.
const QString selectField = QStringLiteral("_Select");
const QString statusField = QStringLiteral("L_XGBZ");
const QString makerField = QStringLiteral("VC_MAKER");
const QString verifierField = QStringLiteral("VC_FHR");

const QColor rowWhite(255, 255, 255);
const QColor rowGreen(245, 255, 240);
const QColor rowTicked(223, 232, 246);
const QColor textRed(255, 0, 0);

// Suspends the display updates of a dataset's controls for a scope; resumes them on the same
// dataset in every case, unless it has been destroyed meanwhile.
class ControlsSuspended {
public:
    explicit ControlsSuspended(data::TDataSet* dataSet)
        : m_dataSet(dataSet)
    {
        m_dataSet->DisableControls();
    }
    ~ControlsSuspended()
    {
        if (m_dataSet)
            m_dataSet->EnableControls();
    }
    ControlsSuspended(const ControlsSuspended&) = delete;
    ControlsSuspended& operator=(const ControlsSuspended&) = delete;

private:
    QPointer<data::TDataSet> m_dataSet;
};

// False for a null column, so the result of a column lookup can be passed in unchecked.
bool isField(const grid::TColumnEh* column, const QString& name)
{
    return column && platform::asciiEqualNoCase(column->FieldName(), name);
}

} // namespace

// ---- actions

const QList<QIcon>& TBaseListFrame::ImageList()
{
    // Loaded on the first call and not at program start, since icons need the application object
    // to exist.
    static const QList<QIcon> icons = LoadGlyphs();
    return icons;
}

// An action with its own enabled flag, m_enabled, beside Qt's. An index outside the image list
// gives an empty icon, because value() returns a default for it.
TListAction::TListAction(const QString& caption, int imageIndex, QObject* owner)
    : QAction(caption, owner)
    , m_imageIndex(imageIndex)
{
    setIcon(TBaseListFrame::ImageList().value(imageIndex));
    // While shown, Qt's state is the action's own, however it was set.
    connect(this, &QAction::enabledChanged, this, [this](bool enabled) {
        // Qt disables an action when it is hidden and signals that too. Taking that signal over
        // would lose the state set through SetEnabled.
        if (isVisible())
            m_enabled = enabled;
    });
    connect(this, &QAction::triggered, this, [this] {
        RunReported([this] {
            if (OnExecute)
                OnExecute(this);
        });
    });
}

void TListAction::SetEnabled(bool enabled)
{
    // The flag is stored first, as Qt emits no change signal for a hidden action and the lambda
    // above would not record the value.
    m_enabled = enabled;
    setEnabled(enabled);
}

// Lets the update handler set the action's state; returns false when there is none, and the state
// then stays as it was.
bool TListAction::Update()
{
    if (!OnUpdate)
        return false;
    OnUpdate(this);
    return true;
}

// Runs the action from code. The update comes first so that the decision rests on the current rows
// and ticks, not on the state of the last refresh. Returns false, without calling the handler,
// when the action is disabled or has no handler.
bool TListAction::Execute()
{
    Update();
    if (!Enabled() || !OnExecute)
        return false;
    OnExecute(this);
    return true;
}

// ---- construction

TBaseListFrame::TBaseListFrame(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TBaseListFrame>())
    , m_keys(std::make_unique<framework_detail::TKeyReader>())
{
    ui->setupUi(this);
    DBGridEh1 = ui->DBGridEh1;
    dsData = new data::TDataSource(this);
    PopupMenu1 = new grid::TPopupMenu(this);
    m_columnMenu = std::make_unique<framework_detail::TColumnMenu>(*PopupMenu1);
    // The menu entries are bound to the actions, so the actions must exist before the menu is
    // built, and both before the first UpdateActions below.
    createActions();
    createPopupMenu();

    DBGridEh1->SetOptions(grid::dgTitles | grid::dgIndicator | grid::dgColumnResize | grid::dgColLines | grid::dgRowLines
        | grid::dgTabs);
    DBGridEh1->SetOptionsEh(grid::dghFixed3D | grid::dghHighlightFocus | grid::dghRowHighlight);
    QFont titleFont(QStringLiteral("MS Sans Serif"));
    titleFont.setPixelSize(11);
    DBGridEh1->SetTitleFont(titleFont);
    DBGridEh1->SetDataSource(dsData);
    DBGridEh1->SetPopupMenu(PopupMenu1);
    // 18 pixels at 96 dpi, in proportion elsewhere: 27 at 144 dpi.
    DBGridEh1->SetRowHeight(PixelsPerInch() * 18 / 96);
    DBGridEh1->OnDblClick.set([this](const QPoint& pos) { GridListDblClick(pos); });
    DBGridEh1->OnGetCellParams.set(
        [this](grid::TColumnEh* column, grid::TColCellParamsEh& params) { DBGridEh1GetCellParams(column, params); });
    DBGridEh1->OnKeyDown.set([this](int& key, Qt::KeyboardModifiers shift) { DBGridEh1KeyDown(key, shift); });

    // What the update handlers read changes with the dataset and its current row; which ticks
    // are shown, with the rows and the filter.
    for (auto signal : {&data::TDataSource::dataSetReplaced, &data::TDataSource::dataSetChanged,
             &data::TDataSource::stateChanged}) {
        connect(dsData, signal, this, [this] {
            // Counted before the signal goes out, so that its listeners find the new number of
            // shown ticks.
            countShownTicks();
            UpdateActions();
            emit SelectListChanged();
        });
    }
    connect(dsData, &data::TDataSource::recordMoved, this, &TBaseListFrame::UpdateActions);
    UpdateActions();
}

TBaseListFrame::~TBaseListFrame() = default;

int TBaseListFrame::PixelsPerInch() const
{
    return logicalDpiY();
}

// Column widths in the specs are written for letters 6 pixels wide. A grid font averaging 9 pixels
// gives a factor of 1.5.
double TBaseListFrame::ColumnWidthScale() const
{
    constexpr double SpecifiedLetterWidth = 6;
    return DBGridEh1->AverageCharWidth() / SpecifiedLetterWidth;
}

void TBaseListFrame::createActions()
{
    // One row per action. The execute member is a pointer to a member function, so a virtual
    // handler overridden in a descendant would still be the one called.
    struct Spec {
        TListAction** action;
        const char* caption;
        int glyph;
        QList<QKeySequence> shortcuts;
        bool enabled;
        bool visible;
        void (TBaseListFrame::*execute)(QObject*);
    };
    const Spec specs[] = {
        {&acAdd, "新建", 2, {Qt::Key_Insert}, true, true, &TBaseListFrame::acAddExecute},
        {&acOpen, "查看", 19, {Qt::Key_Return, Qt::Key_Enter}, true, false, &TBaseListFrame::acOpenExecute},
        {&acEdit, "编辑", 3, {}, true, true, &TBaseListFrame::acEditExecute},
        {&acDel, "删除", 4, {Qt::Key_Delete}, true, true, &TBaseListFrame::acDelExecute},
        {&acUndo, "撤销", 6, {}, false, false, &TBaseListFrame::acUndoExecute},
        {&acVerify, "复核", 25, {}, false, false, &TBaseListFrame::acVerifyExecute},
        {&acUnVerify, "取消复核", 29, {}, false, false, &TBaseListFrame::acUnVerifyExecute},
        {&acRefresh, "刷新", 11, {Qt::Key_F5}, true, true, &TBaseListFrame::acRefreshExecute},
        {&acFind, "查找", 21, {QKeySequence(Qt::CTRL | Qt::Key_F)}, true, true, &TBaseListFrame::acFindExecute},
        {&acClose, "关闭", 12, {}, true, true, &TBaseListFrame::acCloseExecute},
    };
    for (const Spec& spec : specs) {
        auto* action = new TListAction(QString::fromUtf8(spec.caption), spec.glyph, this);
        action->setShortcuts(spec.shortcuts);
        action->setShortcutContext(Qt::WindowShortcut);
        // Before setVisible on purpose: acOpen is enabled but hidden, and m_enabled keeps that
        // state when Qt disables it with the hiding.
        action->SetEnabled(spec.enabled);
        action->setVisible(spec.visible);
        // Every list action and the toolbar button bound to it show the caption as tooltip.
        if (action->toolTip().isEmpty() || action->toolTip() == action->iconText())
            action->setToolTip(action->text());
        // A copy for the lambda: the table is local to this function and gone by the time the
        // action runs.
        const auto execute = spec.execute;
        action->OnExecute.set([this, execute](QObject* sender) { (this->*execute)(sender); });
        *spec.action = action;
        m_actions.append(action);
    }
    // The verify and undo actions get no update handler here, so UpdateActions leaves them as they
    // were last set.
    for (TListAction* action : {acOpen, acEdit, acDel})
        action->OnUpdate.set([this](QAction* sender) { acSelectUpdate(sender); });
    acFind->OnUpdate.set([this](QAction* sender) { acFindUpdate(sender); });
    // Comes after the loop, which fills the list of actions that is handed over here.
    m_shortcuts = new framework_detail::TFrameShortcuts(*this, m_actions);
}

void TBaseListFrame::createPopupMenu()
{
    auto entry = [this](QAction* action) {
        auto* item = new grid::TMenuItem(PopupMenu1);
        item->SetAction(action);
        PopupMenu1->Items()->Add(item);
        return item;
    };
    auto separator = [this] {
        auto* item = new grid::TMenuItem(PopupMenu1, QStringLiteral("-"));
        PopupMenu1->Items()->Add(item);
        return item;
    };
    NacOpen = entry(acOpen);
    NacVerify = entry(acVerify);
    NacUnVerify = entry(acUnVerify);
    Nac_Sep1 = separator();
    // The three entries above it start hidden too, and a separator at the top would divide
    // nothing. SetOnOpenNode shows it.
    Nac_Sep1->SetVisible(false);
    NacAdd = entry(acAdd);
    NacEdit = entry(acEdit);
    NacEdit->SetDefault(true);
    NacDel = entry(acDel);
    NacUndo = entry(acUndo);
    Nac_Sep2 = separator();
    NacRefresh = entry(acRefresh);
    NacFind = entry(acFind);
}

// ---- properties

void TBaseListFrame::SetLookField(const QString& value)
{
    if (value == m_lookField)
        return;
    // The stored text is the normalised one, so another spelling of the same fields gets past the
    // check above and is simply normalised again.
    m_lookField = framework_detail::NormaliseLookField(value);
    // "A,B" makes two key fields. Their order is the order of the values in a node id.
    m_keys->SetFields(framework_detail::SplitDelimited(m_lookField, u','));
}

const QStringList& TBaseListFrame::KeyFields() const
{
    return m_keys->Fields();
}

bool TBaseListFrame::KeysFromRecordset() const
{
    return m_keys->FromRecordset();
}

// There is no separate flag: find is on as long as acFind has an execute handler, including one
// set by the owner. SetFindEnabled(true) therefore leaves an owner's handler in place.
bool TBaseListFrame::FindEnabled() const
{
    return acFind->OnExecute.isSet();
}

void TBaseListFrame::SetFindEnabled(bool on)
{
    if (on == FindEnabled())
        return;
    if (on)
        acFind->OnExecute.set([this](QObject* sender) { acFindExecute(sender); });
    else
        acFind->OnExecute.clear();
    // The handler's presence is one of the conditions in acFindUpdate, so the state has to be
    // worked out again.
    acFind->Update();
}

// Opening stays hidden until there is a handler for it; then it becomes the menu's default entry.
// An empty handler leaves the menu as it is. The token returned identifies this handler.
platform::HandlerToken TBaseListFrame::SetOnOpenNode(TEditNodeEvent::Function handler)
{
    const platform::HandlerToken token = m_onOpenNode.set(std::move(handler));
    if (m_onOpenNode) {
        acOpen->setVisible(true);
        Nac_Sep1->SetVisible(true);
        NacOpen->SetDefault(true);
    }
    return token;
}

// ---- data set and node IDs

bool TBaseListFrame::hasRows() const
{
    const data::TDataSet* dataSet = dsData->DataSet();
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

// The id of the current row of the recordset if one is given, else of the data set. An invalid
// variant comes back when there are no key fields or neither source is given.
QVariant TBaseListFrame::GetRowNodeID(const data::TDataSet* dataSet, const ado::Recordset* recordset) const
{
    if (KeyFields().isEmpty())
        return {};
    if (recordset)
        return TNodeIdReader::fromRecordset(KeyFields(), *recordset);
    return dataSet ? TNodeIdReader::fromDataSet(KeyFields(), *dataSet) : QVariant();
}

// The current row's id, or an invalid variant without rows or key fields. The key reader looks it
// up by record number when it takes its keys from the recordset; otherwise the fields are read one
// by one.
QVariant TBaseListFrame::GetNodeID() const
{
    if (!hasRows() || KeyFields().isEmpty())
        return {};
    const data::TDataSet& dataSet = *dsData->DataSet();
    if (m_keys->FromRecordset())
        return m_keys->At(dataSet, dataSet.RecNo());
    return TNodeIdReader::fromDataSet(KeyFields(), dataSet);
}

QVariant TBaseListFrame::paintedRowId() const
{
    // A key field the dataset lacks is reported by the load and the actions; painting must not
    // raise it for every cell.
    const data::TDataSet* dataSet = dsData->DataSet();
    if (!hasRows() || KeyFields().isEmpty())
        return {};
    // With a missing field no id is built at all, and the row is drawn as not ticked.
    for (const QString& key : KeyFields()) {
        if (!dataSet->FindField(key))
            return {};
    }
    return GetNodeID();
}

// Moves to the row with this id and returns whether it was found. Locate wants the field names
// separated by semicolons, with the values in the same order; case is ignored.
bool TBaseListFrame::locateNode(data::TDataSet* dataSet, const QVariant& nodeId) const
{
    return dataSet->Locate(KeyFields().join(u';'), nodeId, data::loCaseInsensitive);
}

// ---- load

void TBaseListFrame::LoadList(QVariant NodeID)
{
    if (!OnRefresh)
        return;
    {
        // The block ends before selectionChanged, so that the controls are live again and the wait
        // cursor is gone when the grid is repainted and the listeners are told.
        data::TDataSet* dataSet = dsData->DataSet();
        std::optional<ControlsSuspended> suspended;
        if (dataSet && dataSet->Active())
            suspended.emplace(dataSet);
        const WaitCursorScope cursor;

        // Filled in when the caller names a row, as a place to fall back on if that row is gone. A
        // plain refresh looks for the current row's id instead and leaves this at 0, which means
        // no fallback.
        int previousRecNo = 0;
        if (TNodeIdReader::isNull(NodeID))
            NodeID = GetNodeID();
        else if (dataSet && dataSet->Active())
            previousRecNo = dataSet->RecNo();

        auto* ado = qobject_cast<data::TADODataSet*>(dataSet);
        if (m_sortEnabled && ado) {
            // Read before the refresh, which may reset the order. OnRefresh can put another data
            // set in the variable, so the sort goes to whatever comes back, after a new cast.
            const QString sort = ado->Sort();
            OnRefresh(dataSet);
            auto* returned = qobject_cast<data::TADODataSet*>(dataSet);
            if (!sort.isEmpty() && returned && returned->Active())
                returned->SetSort(sort);
        } else {
            OnRefresh(dataSet);
        }
        if (dataSet != dsData->DataSet())
            dsData->SetDataSet(dataSet);
        // The key reader has to follow the new rows first: the selection pruned next was built on
        // it and works with its keys.
        if (dataSet && dataSet->Active())
            m_keys->Follow(*dataSet);
        PruneSelection();
        if (dataSet && dataSet->Active()) {
            if (m_lookField.isEmpty()) {
                // Without a look field, the first field becomes the key. No row is looked for in
                // this load, since the old rows had no ids.
                if (dataSet->FieldCount() > 0)
                    SetLookField(dataSet->Fields(0)->FieldName());
            } else if (!TNodeIdReader::isNull(NodeID) && !dataSet->IsEmpty() && !locateNode(dataSet, NodeID)
                && previousRecNo > 0) {
                // The locate in the condition above has already moved to the row if it exists;
                // this is the case where it does not. After deleting row 12 of 12, 11 rows are
                // left and min(12, 11) selects the new last row. An empty list is excluded before
                // this.
                const int recNo = std::min(previousRecNo, dataSet->RecordCount());
                if (recNo > 0)
                    dataSet->SetRecNo(recNo);
            }
        }
    }
    selectionChanged();
}

// A reload that keeps the current row where possible. In multi-select it also ticks the current
// row when no tick is left, so the actions have a row to work on. That tick comes after LoadList
// has sent its own notice, hence the second selectionChanged.
void TBaseListFrame::RefreshList()
{
    LoadList(QVariant());
    if (m_selection && m_selection->List().Count() == 0) {
        const QVariant id = GetNodeID();
        if (!TNodeIdReader::isNull(id))
            m_selection->List().Add(id);
        selectionChanged();
    }
}

// ---- columns

grid::TColumnEh* TBaseListFrame::FindColumn(const QString& fieldName, bool autoCreate)
{
    grid::TDBGridColumnsEh& columns = DBGridEh1->Columns();
    // The grid's default columns stand for the fields until a list makes its own.
    if (!columns.IsDefault()) {
        for (int i = 0; i < columns.Count(); ++i) {
            if (isField(columns.Items(i), fieldName))
                return columns.Items(i);
        }
    }
    // Without autoCreate a missing column is null, which the callers that remove columns may pass
    // straight to delete.
    if (!autoCreate)
        return nullptr;
    grid::TColumnEh* column = columns.Add();
    column->SetFieldName(fieldName);
    column->Title()->SetAlignment(Qt::AlignHCenter);
    return column;
}

void TBaseListFrame::SetColumnSpec(grid::TColumnEh* column, const QString& spec)
{
    if (column)
        framework_detail::ApplyColumnSpec(*column, spec, ColumnWidthScale());
}

// Keeps the frozen block around the same columns when one is put in front or removed: 2 frozen
// columns become 3 with the tick column and 2 again without it. A grid that freezes nothing is
// left so.
void TBaseListFrame::changeFrozenCols(int delta)
{
    if (DBGridEh1->FrozenCols() > 0)
        DBGridEh1->SetFrozenCols(DBGridEh1->FrozenCols() + delta);
}

// ---- multi-selection

bool TBaseListFrame::MultiSelect() const
{
    // The selection object exists just while the mode is on and serves as its flag.
    return m_selection != nullptr;
}

// Null in single selection. The pointer is valid until SetMultiSelect(false), which destroys the
// list.
TVariantList* TBaseListFrame::SelectList() const
{
    return m_selection ? &m_selection->List() : nullptr;
}

int TBaseListFrame::AnchorRow() const
{
    return m_selection ? m_selection->Anchor() : -1;
}

// Switches between the current row and ticks as what the actions work on. Turning it on adds the
// tick column in front and starts with the current row ticked; turning it off undoes the column,
// the handlers and the frozen count.
void TBaseListFrame::SetMultiSelect(bool on)
{
    if (on == MultiSelect())
        return;
    if (on) {
        m_selection = std::make_unique<framework_detail::TFrameSelection>(*dsData, *m_keys, OnCanSelect);
        grid::TColumnEh* column = FindColumn(selectField, true);
        SetColumnSpec(column, QStringLiteral("Width=30;Title=选择;Checkbox=true;Index=0"));
        column->OnGetCellParams.set(
            [this](grid::TColumnEh* c, grid::TColCellParamsEh& params) { SelectColumnGetCellParams(c, params); });
        // The tokens are kept so that switching off clears these handlers and not ones set by
        // others in the meantime.
        m_titleClickToken = DBGridEh1->OnTitleClick.set([this](grid::TColumnEh* c) { GridTitleClick(c); });
        m_mouseDownToken = DBGridEh1->OnMouseDown.set(
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos) { GridMouseDown(button, shift, pos); });
        changeFrozenCols(+1);
        const QVariant id = GetNodeID();
        if (!TNodeIdReader::isNull(id))
            m_selection->List().Add(id);
    } else {
        // Dropped before selectionChanged, which then counts 0 ticks and updates the actions by
        // the current row.
        m_selection.reset();
        DBGridEh1->OnTitleClick.clearIf(m_titleClickToken);
        DBGridEh1->OnMouseDown.clearIf(m_mouseDownToken);
        delete FindColumn(selectField, false);
        changeFrozenCols(-1);
    }
    selectionChanged();
}

void TBaseListFrame::PruneSelection()
{
    if (m_selection)
        m_selection->Prune();
}

// The caller's list is emptied first, so in single selection the result is an empty list and not
// what it held before.
void TBaseListFrame::GetShownSelection(TVariantList& shown) const
{
    shown.Clear();
    if (m_selection)
        m_selection->Shown(shown);
}

void TBaseListFrame::countShownTicks()
{
    m_shownTicks = m_selection ? m_selection->ShownCount() : 0;
}

// To be called after a change to the ticks. The order matters: the count is renewed before the
// update handlers and the listeners can read it.
void TBaseListFrame::selectionChanged()
{
    DBGridEh1->Invalidate();
    countShownTicks();
    UpdateActions();
    emit SelectListChanged();
}

void TBaseListFrame::SelectColumnGetCellParams(grid::TColumnEh*, grid::TColCellParamsEh& params)
{
    if (!m_selection)
        return;
    const QVariant id = paintedRowId();
    // An id that is not in the list, or none at all, has index -1 and shows an empty box.
    params.CheckState = m_selection->List().IndexOf(id) >= 0 ? Qt::Checked : Qt::Unchecked;
    // A row that may not be ticked shows a greyed, empty box.
    if (OnCanSelect)
        params.CheckEnabled = !TNodeIdReader::isNull(id) && m_selection->Ask(id);
}

// Turns a mouse press into ticks. The row is the data set's current one, not one worked out from
// the position, so the grid must have moved there before it reports the press.
void TBaseListFrame::GridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos)
{
    if (!m_selection || !hasRows())
        return;
    const grid::TGridCoord cell = DBGridEh1->MouseCoord(pos.x(), pos.y());
    const bool titles = DBGridEh1->Options().testFlag(grid::dgTitles);
    // Outside the cells, or on the title row, which is row 0 when titles are shown; GridTitleClick
    // deals with titles.
    if (cell.X < 0 || cell.Y < 0 || (titles && cell.Y == 0))
        return;
    const grid::TColumnEh* column = DBGridEh1->ColumnAtCoord(cell.X);
    const int recNo = dsData->DataSet()->RecNo();
    framework_detail::TFrameSelection& selection = *m_selection;
    const QVariant id = GetNodeID();
    // A row without an id cannot be ticked, and the others are subject to the selection's own
    // check.
    auto ask = [&] { return !TNodeIdReader::isNull(id) && selection.Ask(id); };
    // Other modifiers, such as the keypad's, are masked out, or the exact comparison with Ctrl
    // below would fail. Ctrl and Shift together miss that comparison and go to the range branch.
    const Qt::KeyboardModifiers held = shift & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);

    if (isField(column, selectField)) {
        // The tick box reacts to any button and leaves the anchor where it was.
        if (ask())
            selection.Toggle(id);
    } else if (button == Qt::LeftButton && held == Qt::ControlModifier) {
        selection.SetAnchor(recNo);
        if (ask())
            selection.Toggle(id);
    } else if (button == Qt::LeftButton && held.testFlag(Qt::ShiftModifier)) {
        // The first Shift click without an anchor just sets it and ticks nothing. With the anchor
        // at row 5, a Shift click on row 9 selects the range from 5 to 9.
        if (selection.Anchor() == -1)
            selection.SetAnchor(recNo);
        else
            selection.SelectRange(selection.Anchor(), recNo);
    } else if (button != Qt::LeftButton) {
        // Another button leaves the ticks alone, so a context menu acts on the rows already
        // ticked.
        selection.SetAnchor(-1);
    } else {
        selection.SetAnchor(recNo);
        if (ask()) {
            // In the extended mode a plain click adds or removes a row as Ctrl does; otherwise it
            // replaces the ticks with this row.
            if (m_multiSelectEx)
                selection.Toggle(id);
            else
                selection.SelectOnly(id);
        }
    }
    selectionChanged();
}

void TBaseListFrame::GridTitleClick(grid::TColumnEh* column)
{
    if (!m_selection || !isField(column, selectField))
        return;
    // A range must not start from a row clicked before the ticks were changed as a whole. If there
    // is a tick, the click clears the list; if there is none, it selects all.
    m_selection->SetAnchor(-1);
    if (m_selection->List().Count() > 0)
        m_selection->List().Clear();
    else
        m_selection->SelectAll();
    selectionChanged();
}

// ---- sorting

void TBaseListFrame::SetSortEnabled(bool on)
{
    if (on == m_sortEnabled)
        return;
    // LoadList reads this flag to carry the order over a reload. Switching off does not touch the
    // order the data set has now.
    m_sortEnabled = on;
    DBGridEh1->SetTitleButtons(on);
    if (on)
        DBGridEh1->OnTitleBtnClick.set([this](int index, grid::TColumnEh* column) { GridTitleBtnClick(index, column); });
    else
        DBGridEh1->OnTitleBtnClick.clear();
}

void TBaseListFrame::GridTitleBtnClick(int, grid::TColumnEh* column)
{
    if (!column || !column->Field())
        return;
    // Taken before sorting, so that the same record can be made current again wherever it has
    // moved.
    const QVariant id = GetNodeID();
    SortByField(column->Grid(), column->FieldName());
    if (!TNodeIdReader::isNull(id) && hasRows())
        locateNode(dsData->DataSet(), id);
}

// Sorts the data set behind the given grid, which need not be the frame's own, and marks the
// column. The direction is kept nowhere but in the title markers.
void TBaseListFrame::SortByField(grid::TDBGridEh* grid, const QString& fieldName)
{
    if (fieldName.isEmpty() || !grid || !grid->DataSource())
        return;
    auto* dataSet = qobject_cast<data::TADODataSet*>(grid->DataSource()->DataSet());
    if (!dataSet || !dataSet->Active())
        return;
    grid::TDBGridColumnsEh& columns = grid->Columns();
    // A click on the marked column reverses it; another column takes over the present direction.
    // With A marked as descending, a click on B sorts B descending and a second click sorts it
    // ascending. Without a marker the order is ascending.
    bool descending = false;
    for (int i = 0; i < columns.Count(); ++i) {
        const grid::TColumnEh* column = columns.Items(i);
        grid::TSortMarkerEh marker = column->Title()->SortMarker();
        if (marker == grid::smNoneEh)
            continue;
        if (isField(column, fieldName))
            marker = marker == grid::smUpEh ? grid::smDownEh : grid::smUpEh;
        descending = marker == grid::smDownEh;
    }
    dataSet->SetSort(fieldName + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    // Leaves one marker at most, which the loop above depends on when it reads the direction.
    for (int i = 0; i < columns.Count(); ++i) {
        grid::TColumnEh* column = columns.Items(i);
        column->Title()->SetSortMarker(!isField(column, fieldName) ? grid::smNoneEh : descending ? grid::smDownEh
                                                                                                 : grid::smUpEh);
    }
}

// ---- column chooser

void TBaseListFrame::SetColVisibility(bool on)
{
    if (on == m_colVisibility)
        return;
    m_colVisibility = on;
    if (on)
        m_columnMenu->Install([this](grid::TPopupMenu* sender) { GridPopup(sender); });
    else
        m_columnMenu->Uninstall();
}

void TBaseListFrame::GridPopup(grid::TPopupMenu* Sender)
{
    m_columnMenu->Popup(Sender, *DBGridEh1, m_colVisibility, [this](grid::TMenuItem* item) { ColumnItemClick(item); });
}

void TBaseListFrame::ColumnItemClick(grid::TMenuItem* Sender)
{
    framework_detail::TColumnMenu::ItemClick(Sender);
}

// ---- node actions

QVariant TBaseListFrame::actionNodeId() const
{
    // With multi-select on, the first tick counts and not the current row. Without a tick the id
    // is invalid and runNodeAction does nothing.
    if (m_selection)
        return m_selection->List().Count() > 0 ? m_selection->List().Get(0) : QVariant();
    return GetNodeID();
}

void TBaseListFrame::runNodeAction(const TEditNodeEvent& event, bool reloads)
{
    if (!event)
        return;
    const QVariant id = actionNodeId();
    if (TNodeIdReader::isNull(id))
        return;
    // The handler runs whether or not the action reloads. A false result means that nothing
    // changed, so the list is not loaded again.
    if (event(id) && reloads)
        LoadList(id);
}

void TBaseListFrame::acAddExecute(QObject*)
{
    if (!OnAddNode)
        return;
    // The handler fills in the id of the new node, and the load then goes to that row. If it stays
    // invalid, the load keeps to the current one.
    QVariant id;
    if (OnAddNode(id))
        LoadList(id);
}

void TBaseListFrame::acOpenExecute(QObject*)
{
    runNodeAction(m_onOpenNode, false);
}

void TBaseListFrame::acEditExecute(QObject*)
{
    runNodeAction(OnEditNode, true);
}

void TBaseListFrame::acDelExecute(QObject*)
{
    runNodeAction(OnDelNode, true);
}

void TBaseListFrame::acVerifyExecute(QObject*)
{
    runNodeAction(OnVerifyNode, true);
}

void TBaseListFrame::acUndoExecute(QObject*)
{
    runNodeAction(OnUndoNode, true);
}

void TBaseListFrame::acUnVerifyExecute(QObject*)
{
    runNodeAction(OnUnVerifyNode, true);
}

void TBaseListFrame::acRefreshExecute(QObject*)
{
    RefreshList();
}

void TBaseListFrame::acCloseExecute(QObject*)
{
    // window() is the frame itself when it stands alone, and then nothing is closed.
    if (QWidget* form = window(); form != this)
        form->close();
}

void TBaseListFrame::acSelectUpdate(QAction* Sender)
{
    auto* action = qobject_cast<TListAction*>(Sender);
    if (!action)
        return;
    // Needs rows, a handler and, in multi-select, at least one tick. acFindUpdate differs in
    // ignoring the ticks, as a search starts from the rows.
    action->SetEnabled(hasRows() && action->OnExecute.isSet() && (!m_selection || m_selection->List().Count() > 0));
}

void TBaseListFrame::acFindUpdate(QAction* Sender)
{
    auto* action = qobject_cast<TListAction*>(Sender);
    if (!action)
        return;
    action->SetEnabled(hasRows() && action->OnExecute.isSet());
}

void TBaseListFrame::UpdateActions()
{
    for (TListAction* action : m_actions)
        action->Update();
}

// ---- find

void TBaseListFrame::acFindExecute(QObject*)
{
    const grid::TDBGridColumnsEh& columns = DBGridEh1->Columns();
    if (!hasRows() || columns.Count() == 0)
        return;
    TvnFindDialog dialog(this);
    int scopes = 0;
    for (int i = 0; i < columns.Count(); ++i) {
        if (framework_detail::IsSearchableColumn(*columns.Items(i))) {
            // The scope's value is the column's index as text, which search turns back into a
            // number.
            dialog.AddScope(columns.Items(i)->Title()->Caption(), QString::number(i));
            ++scopes;
        }
    }
    // With a single searchable column, a scope for all of them would find the same rows.
    if (scopes >= 2)
        dialog.InsertAllScope();
    dialog.SetFindText(m_lastFindText);
    dialog.SetScopeValue(m_lastFindScope);
    dialog.OnFind.set([this](TvnFindDialog* sender) { search(sender); });
    dialog.Execute();
}

void TBaseListFrame::search(TvnFindDialog* dialog)
{
    m_lastFindScope = dialog->ScopeValue();
    m_lastFindText = dialog->FindText();
    bool isNumber = false;
    int columnIndex = m_lastFindScope.toInt(&isNumber);
    // toInt gives 0 on failure, which would name the first column; -1 stands for no particular
    // column.
    if (!isNumber)
        columnIndex = -1;
    framework_detail::FindNextRow(dsData->DataSet(), DBGridEh1->Columns(), m_lastFindText, columnIndex);
}

// ---- grid behaviour

void TBaseListFrame::GridListDblClick(const QPoint& pos)
{
    const grid::TGridCoord cell = DBGridEh1->MouseCoord(pos.x(), pos.y());
    // With titles shown, row 0 is the title row, so the data starts at 1.
    const int firstDataRow = DBGridEh1->Options().testFlag(grid::dgTitles) ? 1 : 0;
    if (cell.X < 0 || cell.Y < firstDataRow)
        return;
    // Through the menu entries: a user of the frame may bind them to other actions or handlers.
    auto run = [](grid::TMenuItem* entry, TListAction* fallback) {
        if (!entry->Visible())
            return;
        if (QAction* action = entry->Action()) {
            // A list action brings its state up to date in Execute before it runs; a foreign
            // action has nothing but the usual trigger.
            if (auto* listAction = qobject_cast<TListAction*>(action))
                listAction->Execute();
            else
                action->trigger();
        } else if (entry->OnClick) {
            entry->OnClick(entry);
        } else {
            fallback->Execute();
        }
    };
    // Each entry decides for itself: if both are visible, edit runs first and open after it.
    run(NacEdit, acEdit);
    run(NacOpen, acOpen);
}

void TBaseListFrame::DBGridEh1GetCellParams(grid::TColumnEh*, grid::TColCellParamsEh& params)
{
    const data::TDataSet* dataSet = dsData->DataSet();
    const bool open = dataSet && dataSet->Active();
    bool highlighted = false;
    // With multi-select on, the colour follows the ticks and not the current row. The count is
    // tested first to spare each cell the id lookup when nothing is ticked.
    if (m_selection)
        highlighted = m_selection->List().Count() > 0 && m_selection->List().IndexOf(paintedRowId()) >= 0;
    else
        highlighted = params.State.testFlag(grid::gdSelected) && hasRows();
    // A highlighted row keeps its colour over the stripes; of the others, rows 2, 4, 6 and so on
    // are green.
    params.Background = highlighted ? rowTicked : (open && params.RecNo % 2 == 0) ? rowGreen
                                                                                  : rowWhite;
    params.FontColor = Qt::black;
    if (m_verifyEnabled && open) {
        // A status that is not a number marks nothing: painting cannot report it.
        const data::TField* status = dataSet->FindField(statusField);
        bool isNumber = false;
        const double value = status ? status->Value().toDouble(&isNumber) : 0;
        // The fraction is cut off before the test: 1 turns the text red, 0.5 counts as 0 and
        // leaves it black. A missing status field leaves it black too.
        if (isNumber && qint64(value) != 0)
            params.FontColor = textRed;
    }
}

void TBaseListFrame::DBGridEh1KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    const int low = key & 0xFF;
    if ((low != 'C' && low != 'c') || !shift.testFlag(Qt::ControlModifier))
        return;
    // Ctrl+C copies the field's display text; with Shift it is the selected column's display text.
    // The clipboard is left alone when there is no such column or field.
    if (shift.testFlag(Qt::ShiftModifier)) {
        if (const grid::TColumnEh* column = DBGridEh1->Columns().Items(DBGridEh1->SelectedIndex()))
            QApplication::clipboard()->setText(column->DisplayText());
    } else if (const data::TField* field = DBGridEh1->SelectedField()) {
        QApplication::clipboard()->setText(field->DisplayText());
    }
}

void TBaseListFrame::SetZOrder(bool TopMost)
{
    if (TopMost) {
        raise();
        m_shortcuts->BringToFront();
    } else {
        lower();
    }
    // A hidden or disabled frame must not take the focus.
    if (TopMost && isVisible() && isEnabled())
        DBGridEh1->setFocus(Qt::OtherFocusReason);
}

// ---- verification

void TBaseListFrame::showVerifyActions()
{
    acVerify->setVisible(m_verifyEnabled);
    acUndo->setVisible(m_verifyEnabled && m_verifyModes.testFlag(vmUndo));
    acUnVerify->setVisible(m_verifyEnabled && m_verifyModes.testFlag(vmUnVerify));
}

void TBaseListFrame::SetVerifyEnabled(bool on)
{
    if (on == m_verifyEnabled)
        return;
    // Verification needs at least one mode, so the request is turned down here: the flag stays off
    // and no columns are added. Set the modes first.
    if (on && m_verifyModes == TVerifyModes()) {
        showVerifyActions();
        return;
    }
    m_verifyEnabled = on;
    if (on) {
        grid::TColumnEh* status = FindColumn(statusField, true);
        // The status comes first, or second behind the tick column when multi-select is on.
        SetColumnSpec(status, QStringLiteral("Width=30;Title=状态;align=left;Index=") + (MultiSelect() ? u'1' : u'0'));
        // Keys and texts belong together by position: status 2 is shown as 修改.
        status->KeyList().Assign(framework_detail::SplitDelimited(QStringLiteral("1,2,3"), u','));
        status->PickList().Assign(framework_detail::SplitDelimited(QStringLiteral("新增,修改,删除"), u','));
        for (const auto& [field, spec] : {std::pair{makerField, QStringLiteral("Width=60;Title=修改人")},
                 std::pair{verifierField, QStringLiteral("Width=60;Title=复核人")}}) {
            grid::TColumnEh* column = FindColumn(field, true);
            SetColumnSpec(column, spec);
            LoadDictionary(QStringLiteral("用户列表"), column->KeyList(), column->PickList());
        }
        // Counts the status column alone; the two name columns are given no place at the front.
        changeFrozenCols(+1);
    } else {
        for (const QString& field : {statusField, makerField, verifierField})
            delete FindColumn(field, false);
        changeFrozenCols(-1);
    }
    showVerifyActions();
}

void TBaseListFrame::SetVerifyModes(TVerifyModes modes)
{
    if (modes == m_verifyModes)
        return;
    // Stored even while verification is off, ready for the next SetVerifyEnabled(true).
    m_verifyModes = modes;
    if (!m_verifyEnabled)
        return;
    if (modes == TVerifyModes()) {
        // Taking the last mode away switches verification off, columns included. Setting modes
        // again later does not bring it back; SetVerifyEnabled(true) has to be called.
        SetVerifyEnabled(false);
        return;
    }
    acUndo->setVisible(modes.testFlag(vmUndo));
    acUnVerify->setVisible(modes.testFlag(vmUnVerify));
}
