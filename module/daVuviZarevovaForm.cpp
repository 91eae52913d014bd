/*
 * Runs the module's main form: a tree of trade categories, one list frame per category, shared
 * filters for account set, date and market code, and a common toolbar. Selecting a category makes
 * its frame on first use, then loads it, brings it to the front and binds the toolbar to its
 * actions. Most handlers find their target through the selected tree node, so that selection
 * decides which list is reloaded, searched or updated. The tree has to be filled by BuildNavigator
 * before any list appears. Handlers for change signals do nothing once destruction has begun.
 */
#include "module/daVuviZarevovaForm.h"

#include "ui_daVuviZarevovaForm.h"

#include "platform/core/HandlerErrors.h"
#include "module/CodeLocator.h"
#include "module/ToolButtonLink.h"
#include "module/TradeImport.h"
#include "module/YwlbTree.h"
#include "services/vnExportUtils_NEW.h"
#include "services/vnPubUtils.h"

#include "host/AccountSetMessage.h"
#include "host/DllInterface.h"
#include "host/Vncombobook.h"
#include "host/Vndateutils.h"
#include "host/Vnfdatetimepicker.h"
#include "host/Vnobjutils.h"
#include "host/Vnstrutils.h"
#include "host/Vnxmloperate.h"

#include "platform/data/DataSet.h"
#include "platform/grid/DBGridEh.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QHash>
#include <QPointer>
#include <QScopeGuard>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTreeWidgetItemIterator>

namespace {

// Bit in the rights mask from GetFormGrantFunc; it governs the import button and the add action of
// the lists.
constexpr int SplitRight = 0x1;

// A path for AddBusinessNode, where "|" separates levels; this one has a single level.
const QString GroupPath = QStringLiteral("银行间业务");

// The caption is read as UTF-8. The type code goes to the frame factory and into the "Type"
// parameter of the list request, so it must match what the host expects.
struct Category {
    const char* caption;
    int typeCode;
};

// Table order is tree order, and the first entry is the category selected after the tree is built.
const Category Categories[] = {
    {"现券买卖", 1},
    {"质押式回购", 2},
    {"买断式回购", 3},
    {"信用拆借", 4},
    {"资产支持证券", 5},
};

// A list action keeps its state while hidden; a plain action has only Qt's.
void setActionEnabled(QAction* action, bool enabled)
{
    if (auto* listAction = qobject_cast<TListAction*>(action))
        listAction->SetEnabled(enabled);
    else
        action->setEnabled(enabled);
}

} // namespace

TDataSeperateForm::TDataSeperateForm(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TDataSeperateForm>())
{
    // Must come before images are looked up: ImageList keeps a failed lookup as an empty icon, so
    // an image asked for too early would stay missing.
    Q_INIT_RESOURCE(form);
    ui->setupUi(this);
    btnAdd = ui->btnAdd;
    btnEdit = ui->btnEdit;
    btnDel = ui->btnDel;
    btnRefresh = ui->btnRefresh;
    btnFind = ui->btnFind;
    btnExcel = ui->btnExcel;
    btnImport = ui->btnImport;
    btnPrint = ui->btnPrint;
    btnClose = ui->btnClose;
    cb_ztbh = ui->cb_ztbh;
    dtpDate = ui->dtpDate;
    edtCodePos = ui->edtCodePos;
    cbbPosType = ui->cbbPosType;
    rbPos = ui->rbPos;
    rbFilter = ui->rbFilter;
    pnlBuss = ui->pnlBuss;
    tvYwlb = ui->tvYwlb;

    // The frames lie on top of each other beside the navigation panel; the visible one is in front.
    m_frames = new QStackedLayout;
    ui->clientLayout->addLayout(m_frames, 1);

    // The order must match the actions array in showFrame, since both are paired by position: slot
    // 3 is btnRefresh here and acRefresh there.
    QToolButton* const frameButtons[] = {btnAdd, btnEdit, btnDel, btnRefresh, btnFind, btnClose};
    for (size_t i = 0; i < m_frameButtons.size(); ++i)
        m_frameButtons[i] = new TToolButtonLink(frameButtons[i], &TDataSeperateForm::ImageList);
    m_printButton = new TToolButtonLink(btnPrint, &TDataSeperateForm::ImageList);
    m_excelButton = new TToolButtonLink(btnExcel, &TDataSeperateForm::ImageList);

    // The tokens let the destructor take off exactly these handlers, which capture the form and
    // must not outlive it.
    m_changingToken = tvYwlb->OnChanging.set(
        [this](QTreeWidgetItem* node, bool& allowChange) { tvYwlbChanging(node, allowChange); });
    m_collapsingToken = tvYwlb->OnCollapsing.set(
        [this](QTreeWidgetItem* node, bool& allowCollapse) { tvYwlbCollapsing(node, allowCollapse); });
    connect(tvYwlb, &TYwlbTreeView::OnChange, this, &TDataSeperateForm::tvYwlbChange);
    connect(cb_ztbh, &TvnComboBook::OnChange, this, &TDataSeperateForm::cb_ztbhChange);
    connect(dtpDate, &TvnfDateTimePicker::OnChange, this, &TDataSeperateForm::cb_ztbhChange);
    connect(cb_ztbh, &TvnComboBook::OnKeyDown, this, &TDataSeperateForm::cb_ztbhKeyDown);
    connect(edtCodePos, &QLineEdit::textChanged, this, &TDataSeperateForm::edtCodePosChange);
    edtCodePos->installEventFilter(this);
    // clicked comes from the user's action and not from setChecked; switching the mode repeats the
    // search with the text already entered.
    connect(rbPos, &QRadioButton::clicked, this, &TDataSeperateForm::edtCodePosChange);
    connect(rbFilter, &QRadioButton::clicked, this, &TDataSeperateForm::edtCodePosChange);
    connect(btnImport, &QToolButton::clicked, this, &TDataSeperateForm::btnImportClick);

    RunReported([this] { FormCreate(); });
}

TDataSeperateForm::~TDataSeperateForm()
{
    // The children go after this body: nothing of theirs may call back into the form.
    m_destroying = true;
    // The navigation panel, tree included, may live on in the host's window.
    if (tvYwlb) {
        tvYwlb->OnChanging.clearIf(m_changingToken);
        tvYwlb->OnCollapsing.clearIf(m_collapsingToken);
        tvYwlb->disconnect(this);
    }
    cb_ztbh->disconnect(this);
    dtpDate->disconnect(this);
    edtCodePos->removeEventFilter(this);
    edtCodePos->disconnect(this);
    // The update handlers capture this form, while the frames are destroyed after this body. The
    // token positions are those set in installFrame: add, edit, delete.
    for (int i = 0; i < m_frames->count(); ++i) {
        auto* frame = qobject_cast<TBaseListFrame*>(m_frames->widget(i));
        if (!frame)
            continue;
        const FrameHandlers handlers = m_frameHandlers.value(frame);
        frame->acAdd->OnUpdate.clearIf(handlers[0]);
        frame->acEdit->OnUpdate.clearIf(handlers[1]);
        frame->acDel->OnUpdate.clearIf(handlers[2]);
    }
}

QIcon TDataSeperateForm::ImageList(int index)
{
    // Shared by all forms and kept until the program ends. Index 22 gives ":/form/toolbar_22.png";
    // a missing file is stored as a null icon, so it is not looked for again.
    static QHash<int, QIcon> images;
    auto found = images.find(index);
    if (found == images.end()) {
        const QString file = QStringLiteral(":/form/toolbar_%1.png").arg(index, 2, 10, QLatin1Char('0'));
        found = images.insert(index, QFile::exists(file) ? QIcon(file) : QIcon());
    }
    return *found;
}

void TDataSeperateForm::FormCreate()
{
    // Read once and kept: SplitActionUpdate tests the same mask on later updates, so a right
    // changed afterwards does not reach this form.
    m_rights = GetFormGrantFunc(this);
    btnImport->setEnabled((m_rights & SplitRight) != 0);

    actReportPrint = new TRepPrintAction(this);
    actReportPrint->setObjectName(QStringLiteral("actReportPrint"));
    actReportPrint->setText(QStringLiteral("打印"));
    actReportPrint->setToolTip(QStringLiteral("打印|打印预览"));
    actReportPrint->setIcon(ImageList(0));
    m_printButton->SetAction(actReportPrint);

    actExportExcel = new TRepExportExcel(this);
    actExportExcel->setObjectName(QStringLiteral("actExportExcel"));
    actExportExcel->setText(QStringLiteral("导出"));
    actExportExcel->setToolTip(QStringLiteral("导出|导出到Excel文件"));
    actExportExcel->setIcon(ImageList(22));
    actExportExcel->SetSaveFileDlg(true);
    actExportExcel->SetShowTitle(true);
    m_excelButton->SetAction(actExportExcel);

    // The filters get their start values while no category is selected. Change signals raised here
    // find no visible frame and load nothing; the first list loaded later reads these values.
    dtpDate->SetDate(DefaultBusinessDate());
    cb_ztbh->SelectByCode(QStringLiteral("0"));
}

QWidget* TDataSeperateForm::GetNavigatorPanel()
{
    return pnlBuss;
}

void TDataSeperateForm::BuildNavigator()
{
    // Reset before the nodes are deleted: AddBusinessNode sets this pointer only when it is null,
    // so an old value would be left pointing to a deleted node.
    m_firstCategory = nullptr;
    if (!tvYwlb)
        return;
    {
        tvYwlb->setUpdatesEnabled(false);
        // Turns painting on again even when adding a node throws. The block ends before a category
        // is selected, because that selection loads a list and lets pending painting run.
        const auto resume = qScopeGuard([this] { tvYwlb->setUpdatesEnabled(true); });
        tvYwlb->clear();
        for (const Category& category : Categories)
            AddBusinessNode(GroupPath, QString::fromUtf8(category.caption), category.typeCode, &CreateTradeListFrame);
        tvYwlb->expandAll();
    }
    // Goes through the same changing and change handlers as a click, so the first category's frame
    // is made and loaded from here.
    if (m_firstCategory)
        tvYwlb->setCurrentItem(m_firstCategory);
}

// Adds a category below the groups named in groupPath, making those not there yet. A blank path
// puts it at the top level, and a null factory adds nothing and returns nullptr. With the table
// above, the first call creates the group and the other four find it again.
TYwlbNode* TDataSeperateForm::AddBusinessNode(const QString& groupPath, const QString& caption, int typeCode,
    TFrameFactory factory)
{
    if (!factory)
        return nullptr;
    TYwlbNode* parent = nullptr;
    const QString path = groupPath.trimmed();
    if (!path.isEmpty()) {
        for (const QString& piece : StrToArray(path, QStringLiteral("|")))
            parent = FindOrAddGroup(piece, parent);
    }
    auto* node = new TYwlbNode(typeCode, factory, 2, 3);
    node->setText(0, caption);
    if (parent)
        parent->addChild(node);
    else
        tvYwlb->addTopLevelItem(node);
    if (!m_firstCategory)
        m_firstCategory = node;
    return node;
}

// Returns the group to hang the next level on. With a parent, just its direct children are
// compared; without one the whole tree is searched, so the first piece of a path can also match a
// nested node. The comparison is by text alone, and the last match in tree order wins.
TYwlbNode* TDataSeperateForm::FindOrAddGroup(const QString& name, TYwlbNode* parent)
{
    if (parent) {
        for (int i = parent->childCount() - 1; i >= 0; --i) {
            if (parent->child(i)->text(0) == name)
                return TYwlbNode::From(parent->child(i));
        }
    } else {
        // Every level, from the last node to the first.
        QList<QTreeWidgetItem*> all;
        for (QTreeWidgetItemIterator it(tvYwlb); *it; ++it)
            all.append(*it);
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            if ((*it)->text(0) == name)
                return TYwlbNode::From(*it);
        }
    }
    // Without a factory, and with no frame ever set, the group is refused by tvYwlbChanging and
    // cannot become current.
    auto* group = new TYwlbNode(0, nullptr, 1, 1);
    group->setText(0, name);
    if (parent)
        parent->addChild(group);
    else
        tvYwlb->addTopLevelItem(group);
    return group;
}

// Gives nullptr when nothing is current and also when the tree is gone, which callers must expect.
TYwlbNode* TDataSeperateForm::SelectedNode() const
{
    return tvYwlb ? TYwlbNode::From(tvYwlb->currentItem()) : nullptr;
}

// Taken from the selected node and not from the stacked layout. Between a selection and the end of
// showFrame the two can differ, and the result is nullptr until the node's frame has been made.
TBaseListFrame* TDataSeperateForm::VisibleFrame() const
{
    const TYwlbNode* node = SelectedNode();
    return node ? node->Frame.data() : nullptr;
}

void TDataSeperateForm::tvYwlbChanging(QTreeWidgetItem* node, bool& allowChange)
{
    const TYwlbNode* target = TYwlbNode::From(node);
    // Groups and foreign items are turned down, so keyboard and mouse can rest on categories
    // alone.
    allowChange = target && (target->FrameFactory || target->Frame);
}

void TDataSeperateForm::tvYwlbCollapsing(QTreeWidgetItem*, bool& allowCollapse)
{
    // The tree stays fully expanded as BuildNavigator leaves it.
    allowCollapse = false;
}

void TDataSeperateForm::tvYwlbChange(QTreeWidgetItem* item)
{
    if (m_destroying)
        return;
    TYwlbNode* node = TYwlbNode::From(item);
    if (!node)
        return;
    RunReported([this, node] {
        if (!node->Frame && node->FrameFactory) {
            // The frame gets GetListParam as a callback, so account set, date and type are read
            // when it asks for them and not fixed at creation.
            node->Frame = node->FrameFactory(this, node->TypeCode, [this](QString& text) { return GetListParam(text); });
            if (node->Frame)
                installFrame(node->Frame);
        }
        // Taken before events run, because a rebuild of the tree would delete the node; after
        // processEvents only this guarded pointer is used. If the user picks category 2 while
        // category 1 waits here, the nested call shows frame 2, and on return frame 1 no longer
        // equals VisibleFrame and is skipped.
        const QPointer<TBaseListFrame> frame = node->Frame;
        // Painting and queued input run once between making a frame and loading it. They may
        // select another node or rebuild the tree: only a frame still selected is shown.
        QCoreApplication::processEvents();
        if (frame && frame == VisibleFrame())
            showFrame(frame);
    });
}

void TDataSeperateForm::installFrame(TBaseListFrame* frame)
{
    const auto rowUpdate = [this](QAction* sender) { RowActionUpdate(sender); };
    // The destructor removes these by position, so the order add, edit, delete has to stay.
    m_frameHandlers.insert(frame,
        {frame->acAdd->OnUpdate.set([this](QAction* sender) { SplitActionUpdate(sender); }),
            frame->acEdit->OnUpdate.set(rowUpdate), frame->acDel->OnUpdate.set(rowUpdate)});
    // The first widget added to an empty stacked layout becomes current at once; showFrame then
    // sees previous equal to frame.
    m_frames->addWidget(frame);
}

void TDataSeperateForm::showFrame(TBaseListFrame* frame)
{
    TBaseListFrame* previous = qobject_cast<TBaseListFrame*>(m_frames->currentWidget());
    // A load that fails still leaves the category's list in front and the toolbar bound to it;
    // the error goes to the host's report afterwards.
    std::exception_ptr loadError;
    // Loading comes before the switch, so the earlier list stays in front until the new one has
    // its data or has failed.
    try {
        frame->RefreshList();
    } catch (...) {
        loadError = std::current_exception();
    }
    m_frames->setCurrentWidget(frame);
    frame->SetZOrder(true);
    actReportPrint->SetReportView(frame);
    actExportExcel->SetReportView(frame);
    // Same order as the buttons in the constructor.
    TListAction* const actions[] = {frame->acAdd, frame->acEdit, frame->acDel, frame->acRefresh, frame->acFind, frame->acClose};
    for (size_t i = 0; i < m_frameButtons.size(); ++i)
        m_frameButtons[i]->SetAction(actions[i]);
    // The frame left behind no longer counts as visible, so an update of its add, edit and delete
    // actions now disables them. This has to follow the switch.
    if (previous && previous != frame)
        previous->UpdateActions();
    frame->UpdateActions();
    // Held back to the end, so that a failed load cannot leave the toolbar acting on the previous
    // list.
    if (loadError)
        std::rethrow_exception(loadError);
}

// Serves both the account set and the date. With no frame yet there is nothing to reload, since a
// category selected later reads the current values itself.
void TDataSeperateForm::cb_ztbhChange()
{
    if (m_destroying)
        return;
    RunReported([this] {
        if (TBaseListFrame* frame = VisibleFrame())
            frame->RefreshList();
    });
}

// Adds the filter values to the request a frame is about to send. False means that no account set
// or no category is selected, and text is then left as it was. Elements already in text are kept
// as a base; an empty text starts from "<param/>". For account set 0 and the second category it
// sets FundID to 0 and Type to 2.
bool TDataSeperateForm::GetListParam(QString& text)
{
    const QString fundId = cb_ztbh->Code();
    const TYwlbNode* node = SelectedNode();
    if (fundId.isEmpty() || !node)
        return false;
    TXMLOperator param(text.isEmpty() ? QStringLiteral("<param/>") : text);
    param.SetElement(QString(), {QStringLiteral("FundID"), QStringLiteral("Ywrq"), QStringLiteral("Type")},
        {fundId, vnDateToStr(dtpDate->GetDate()), node->TypeCode});
    text = param.XML();
    return true;
}

bool TDataSeperateForm::ownedByVisibleFrame(const QAction* action) const
{
    const TBaseListFrame* frame = VisibleFrame();
    // Relies on the frame being the direct QObject parent of its actions; an action parented
    // elsewhere would be treated as not visible and stay disabled.
    return action && frame && action->parent() == frame;
}

void TDataSeperateForm::SplitActionUpdate(QAction* Sender)
{
    if (!Sender)
        return;
    // Stays false for an action of a frame that is not in front.
    bool enabled = false;
    if (ownedByVisibleFrame(Sender)) {
        const TBaseListFrame* frame = VisibleFrame();
        const data::TDataSet* dataSet = frame->dsData->DataSet();
        // Only ticked trades that the list shows are split.
        enabled = dataSet && dataSet->RecordCount() > 0 && frame->MultiSelect() && frame->ShownSelectCount() > 0
            && (m_rights & SplitRight) != 0;
    }
    setActionEnabled(Sender, enabled);
}

void TDataSeperateForm::RowActionUpdate(QAction* Sender)
{
    if (!Sender)
        return;
    bool enabled = false;
    if (ownedByVisibleFrame(Sender)) {
        const data::TDataSet* dataSet = VisibleFrame()->dsData->DataSet();
        const auto* action = qobject_cast<const TListAction*>(Sender);
        // An action without an execute handler stays disabled, even when the list has rows.
        enabled = dataSet && dataSet->Active() && !dataSet->IsEmpty() && action && action->OnExecute.isSet();
    }
    setActionEnabled(Sender, enabled);
}

bool TDataSeperateForm::event(QEvent* event)
{
    if (event->type() != TAccountSetMessage::MessageType)
        return QWidget::event(event);
    const auto* message = static_cast<TAccountSetMessage*>(event);
    // Selects the account set the host names, LParam 12 becoming code "12". Other WParam values
    // are consumed without effect, as the message is reported as handled either way.
    if (message->WParam() == TAccountSetMessage::SelectAccountSet)
        cb_ztbh->SelectByCode(QString::number(message->LParam()));
    return true;
}

bool TDataSeperateForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtCodePos && event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        // A copy, so a handler that changes the key does not alter the event the edit receives.
        int key = keyEvent->key();
        edtCodePosKeyDown(key, keyEvent->modifiers());
        // The key goes on to the edit's own handling.
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

// Runs the market code search for typed text, a change of mode and the Enter key alike. It works
// on the data of the visible list and does nothing while that list has no data set.
void TDataSeperateForm::edtCodePosChange()
{
    if (m_destroying)
        return;
    RunReported([this] {
        TBaseListFrame* frame = VisibleFrame();
        data::TDataSet* dataSet = frame ? frame->dsData->DataSet() : nullptr;
        if (!dataSet)
            return;
        // Restricted to direct children, so a status bar deeper inside the frame is not picked up.
        // Clearing it first removes the hint left by an earlier text.
        auto* statusBar = frame->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
        if (statusBar)
            statusBar->clearMessage();
        const bool searched = ApplyCodePos(*dataSet, frame->DBGridEh1, edtCodePos->text(),
            rbPos->isChecked() ? TCodePosMode::Locate : TCodePosMode::Filter);
        // A false result means no search was made; the hint asks the user to leave out * and %.
        if (!searched && statusBar)
            statusBar->showMessage(QStringLiteral(" 市场代码中没有 * 或 %，请去掉后再查找"));
    });
}

void TDataSeperateForm::edtCodePosKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    switch (key) {
    // Lets the user move through the list's rows while the focus stays in the input field.
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Only a grid may get the key again: sent to the edit it would come back here.
        if (TBaseListFrame* frame = VisibleFrame())
            PassKeyToGrid(frame->DBGridEh1, key, shift);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Repeats the search for unchanged text, for which textChanged would not fire.
        edtCodePosChange();
        break;
    default:
        break;
    }
}

void TDataSeperateForm::cb_ztbhKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // The account set box shares these keys, so Enter there also repeats the market code search.
    edtCodePosKeyDown(key, shift);
}

bool TDataSeperateForm::GetFileName(QString& fileName)
{
    // Leaves the name empty when the dialog is cancelled.
    fileName.clear();
    QFileDialog dialog(this, QStringLiteral("选择导入的行情文件"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Excel文件 (*.xls *.xlsx *.dbf)"));
    dialog.setDefaultSuffix(QStringLiteral("xls"));
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    if (confirmed)
        fileName = dialog.selectedFiles().value(0);
    return confirmed;
}

void TDataSeperateForm::btnImportClick()
{
    // Without an account set the file dialog does not open.
    if (m_destroying || cb_ztbh->Code().isEmpty())
        return;
    RunReported([this] {
        QString fileName;
        if (!GetFileName(fileName))
            return;
        // The frame is looked up when the callback runs, not now, so it reloads whichever list is
        // visible by then. Lists of other categories need no reload here, because showFrame
        // refreshes a list each time its category is selected.
        ImportTradeSplits(fileName, [this] {
            if (TBaseListFrame* frame = VisibleFrame())
                frame->RefreshList();
        });
    });
}
