#pragma once
// TDataSeperateListFrame: the interbank trades of one business category for the account set and
// business date the main form supplies, one check box per trade, sortable by every column, with
// the position of the current row and the number of ticked trades in the status bar. A split
// assigns only the ticked trades that the list shows: ticks that the code filter hides stay
// ticked for when the filter lets their rows show again. The main form creates one per category
// through CreateTradeListFrame and hands it the parameter provider it asks before every query.

#include "framework/Base_ListFrame.h"

#include <QString>

#include <functional>

class QLabel;
class QStatusBar;

namespace data {
class TADODataSet;
class TDataSet;
} // namespace data

// Completes the XML parameter text of a query (an empty text becomes a whole parameter);
// false when no query can be made, the text then unchanged.
using TGetParamFunc = std::function<bool(QString& text)>;
// Creates the frame of a category as a child of the owner; nullptr when none can be made. The
// owner lays it out in its client area.
using TFrameFactory = TBaseListFrame* (*)(QWidget* owner, int typeCode, const TGetParamFunc& getParam);

class TDataSeperateListFrame : public TBaseListFrame {
    Q_OBJECT
public:
    explicit TDataSeperateListFrame(QWidget* owner = nullptr);

    // Gets a new recordset from every successful query; closed until the first one.
    data::TADODataSet* ADODataSet1 = nullptr;
    QStatusBar* sbar = nullptr;

    const TGetParamFunc& GetParam() const { return m_getParam; }
    void SetGetParam(TGetParamFunc getParam) { m_getParam = std::move(getParam); }

    // Text of the status bar's first panel: the current row.
    QString StatusText() const;
    // Text of the panel beside it: how many trades are ticked, and how many of them are hidden.
    QString SelectionText() const;

    // OnRefresh: asks the provider for the parameter and lists the trades. A host error is shown
    // and the previous rows stay; an answer that is not a rowset of trades raises
    // data::EDatabaseError and leaves the previous rows too.
    void QueryTrades(data::TDataSet*& dataSet);
    // " 当前第n行/共m行" after every move; " 当前第0行/共0行" on an empty list.
    void ADODataSet1AfterScroll(data::TDataSet* dataSet);
    // OnAddNode: assigns the dialog's account set, investment type and position class to every
    // ticked trade that the list shows, in one call. True when the list is to be reloaded: after
    // a split and after a cancelled dialog; false when nothing can be asked, no ticked trade is
    // shown or the host refuses (shown).
    bool SplitTrades(QVariant& nodeId);

private:
    void createColumns();
    void showSelection();

    QLabel* m_statusPanel = nullptr;
    QLabel* m_selectionPanel = nullptr;
    TGetParamFunc m_getParam;
};

// The factory of every interbank category: the type code travels in the parameter, not here.
TBaseListFrame* CreateTradeListFrame(QWidget* owner, int typeCode, const TGetParamFunc& getParam);
