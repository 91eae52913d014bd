#pragma once
// TDataSeperateForm: the module's only window. A toolbar and a filter bar (account set, business
// date, the code locate/filter bar) across the top, the navigation panel with the tree of interbank
// categories on the left, and the trade list of the selected category in the rest. Each category
// gets its own list frame on its first selection, kept for the form's life; the form supplies the
// query parameters, reloads the visible list when the account set or the date changes, binds the
// toolbar to the visible list and enables its split action by the user's rights.

#include "module/YwlbTree.h"
#include "split/daVuviZarevovaFrame.h"

#include "host/NavigatorIntf.h"

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class QAction;
class QEvent;
class QLineEdit;
class QRadioButton;
class QStackedLayout;
class QToolButton;
class QTreeWidgetItem;
class TRepExportExcel;
class TRepPrintAction;
class TToolButtonLink;
class TYwlbNode;
class TvnComboBook;
class TvnComboBoxValue;
class TvnfDateTimePicker;

namespace Ui {
class TDataSeperateForm;
}

class TDataSeperateForm : public QWidget, public INavigator {
    Q_OBJECT
    Q_INTERFACES(INavigator)

public:
    // Loads the layout and runs FormCreate; the tree stays empty until BuildNavigator.
    explicit TDataSeperateForm(QWidget* parent = nullptr);
    ~TDataSeperateForm() override;
    TDataSeperateForm(const TDataSeperateForm&) = delete;
    TDataSeperateForm& operator=(const TDataSeperateForm&) = delete;

    // ---- components of the layout (owned by the form)
    QToolButton* btnAdd = nullptr;
    QToolButton* btnEdit = nullptr;
    QToolButton* btnDel = nullptr;
    QToolButton* btnRefresh = nullptr;
    QToolButton* btnFind = nullptr;
    QToolButton* btnExcel = nullptr;
    QToolButton* btnImport = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnClose = nullptr;
    TvnComboBook* cb_ztbh = nullptr;
    TvnfDateTimePicker* dtpDate = nullptr;
    QLineEdit* edtCodePos = nullptr;
    TvnComboBoxValue* cbbPosType = nullptr;
    QRadioButton* rbPos = nullptr;
    QRadioButton* rbFilter = nullptr;
    // The host takes the navigation panel into its own window and may free it, tree included,
    // before the form or after it: both are null once gone, and the form then has no selection.
    QPointer<QFrame> pnlBuss;
    QPointer<TYwlbTreeView> tvYwlb;
    // Made by FormCreate; they report on the visible list.
    TRepPrintAction* actReportPrint = nullptr;
    TRepExportExcel* actExportExcel = nullptr;

    // The toolbar's images at the indexes the buttons and actions name (16 by 16); a null icon
    // at the indexes without an image.
    static QIcon ImageList(int index);

    // ---- navigation interface
    QWidget* GetNavigatorPanel() override;
    // Rebuilds the tree: one group "银行间业务" with the five categories, and selects the first.
    void BuildNavigator() override;

    // The user's rights on the form, read once at creation; bit 0 allows splitting and importing.
    int RightsMask() const { return m_rights; }
    TYwlbNode* SelectedNode() const;
    // The frame of the selected node, or nullptr.
    TBaseListFrame* VisibleFrame() const;

    // ---- handlers (connected in code by the constructor)
    void FormCreate();
    void tvYwlbChanging(QTreeWidgetItem* node, bool& allowChange);
    void tvYwlbChange(QTreeWidgetItem* node);
    void tvYwlbCollapsing(QTreeWidgetItem* node, bool& allowCollapse);
    void cb_ztbhChange();
    // Completes a query's parameter text: FundID, Ywrq and Type on the document element, in this
    // order. False, and the text unchanged, while no account set is chosen or no category selected.
    bool GetListParam(QString& text);
    void SplitActionUpdate(QAction* Sender);
    void RowActionUpdate(QAction* Sender);

    // ---- code locate/filter bar: every change of the code text and a click on either mode
    // button search the visible list again; Up and Down jump into its grid, Enter searches again.
    void edtCodePosChange();
    void edtCodePosKeyDown(int& key, Qt::KeyboardModifiers shift);
    void cb_ztbhKeyDown(int& key, Qt::KeyboardModifiers shift);

    // ---- import
    // Asks for the workbook to import; true when the user confirmed, `fileName` then the file
    // chosen (empty after a cancel).
    bool GetFileName(QString& fileName);
    // Imports split assignments from the chosen workbook and reloads the visible list; nothing
    // happens without an account set or when the file dialog is cancelled.
    void btnImportClick();

protected:
    // The account-set message: 9999 selects the account set whose code is the second parameter.
    bool event(QEvent* event) override;
    // Key presses of the code edit go to edtCodePosKeyDown first.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TYwlbNode* AddBusinessNode(const QString& groupPath, const QString& caption, int typeCode, TFrameFactory factory);
    TYwlbNode* FindOrAddGroup(const QString& name, TYwlbNode* parent);
    void installFrame(TBaseListFrame* frame);
    void showFrame(TBaseListFrame* frame);
    // True when the action belongs to the frame of the selected node.
    bool ownedByVisibleFrame(const QAction* action) const;

    // The form's update handlers on one frame's actions: add, edit, delete.
    using FrameHandlers = std::array<platform::HandlerToken, 3>;

    std::unique_ptr<Ui::TDataSeperateForm> ui;
    QStackedLayout* m_frames = nullptr;
    QHash<const TBaseListFrame*, FrameHandlers> m_frameHandlers;
    platform::HandlerToken m_changingToken;
    platform::HandlerToken m_collapsingToken;
    std::array<TToolButtonLink*, 6> m_frameButtons{};
    TToolButtonLink* m_printButton = nullptr;
    TToolButtonLink* m_excelButton = nullptr;
    TYwlbNode* m_firstCategory = nullptr;
    int m_rights = 0;
    bool m_destroying = false;
};
