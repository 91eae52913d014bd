// The find dialog through its window: scopes offered, the search from the row after the
// current one with wrap-around, numeric and pick-list columns, and what the frame remembers.

#include "ListFrameFixture.h"

#include "host/Vncomboboxvalue.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace frametest {
namespace {

// The open find window, as a person sees it.
struct FindWindow {
    QDialog* form = nullptr;
    QLineEdit* edit = nullptr;
    TvnComboBoxValue* scope = nullptr;
    QPushButton* find = nullptr;
    QPushButton* cancel = nullptr;

    QStringList scopes() const { return scope->Items().Items(); }
    // Picks by the caption shown, so the value texts behind the entries ("All", "0", "1") play no
    // part here.
    void choose(const QString& caption) { scope->setCurrentIndex(scope->findText(caption)); }
    void press() { QTest::mouseClick(find, Qt::LeftButton); }
};

class Find : public FrameFixture {
protected:
    void SetUp() override
    {
        // The codes become A1 to A10, so that after the next two lines the letter X occurs in the
        // rows with sn 3 and 7 and nowhere else in the searched columns.
        for (Row& row : rows)
            row.code = QStringLiteral("A%1").arg(row.sn);
        rows[2].code = "AX3";
        rows[6].code = "BX7";
        rows[8].cents = 123450; // sn 9: 1,234.50
        // Takes the place of the fixture's handler, so refreshes is not counted here. The display
        // format is set after the recordset at every load, which makes sn 9 show "1,234.50" while
        // its plain value is 1234.5.
        frame.OnRefresh.set([this](data::TDataSet*& dataSet) {
            dataSet = &adoData;
            adoData.SetRecordset(recordsetOf(rows));
            adoData.FieldByName("amount")->SetDisplayFormat("#,##0.00");
        });
        frame.SetLookField("sn");
        addColumns();
        grid::TColumnEh* tzlx = frame.FindColumn("l_tzlx", true);
        frame.SetColumnSpec(tzlx, "title=TZLX");
        // The two lists go in parallel: key "0" shows the first text and key "5" the second.
        // numberedRows gives odd sn the key "5", so those rows show 负债.
        tzlx->KeyList().Assign({"0", "5"});
        tzlx->PickList().Assign({QString::fromUtf8("资产"), QString::fromUtf8("负债")});
        frame.RefreshList();
    }

    // Runs the find action; the steps act on its window, which is closed afterwards with Esc.
    void withFindWindow(const std::function<void(FindWindow&)>& steps)
    {
        bool opened = false;
        // Must be queued before the action is triggered: trigger() stays in the dialog's own event
        // loop until the window closes, and the zero timer fires inside that loop.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!form)
                return;
            opened = true;
            // The focus checks and key clicks in the steps rely on QApplication::focusWidget(),
            // which needs an active window.
            QApplication::setActiveWindow(form);
            EXPECT_TRUE(QTest::qWaitForWindowActive(form));
            FindWindow window{form, form->findChild<QLineEdit*>(), form->findChild<TvnComboBoxValue*>()};
            // Buttons are told apart by caption: the one reading 查找 is the find button, and
            // whatever other button there is lands in cancel.
            for (QPushButton* button : form->findChildren<QPushButton*>())
                (button->text() == QString::fromUtf8("查找") ? window.find : window.cancel) = button;
            steps(window);
            // Ends the modal loop and lets trigger() below return. The steps therefore must not
            // close the window themselves.
            QTest::keyClick(form, Qt::Key_Escape);
        });
        frame.acFind->trigger();
        EXPECT_TRUE(opened) << "the find window opened";
    }

    // The rows found by pressing the find button once per entry.
    QList<int> visits(const QString& text, const QString& scope, int presses)
    {
        QList<int> found;
        // The presses share one window, and each search starts from the row the previous one
        // reached. A press without a hit leaves the current row alone, so its sn is recorded
        // again.
        withFindWindow([&](FindWindow& window) {
            window.edit->setText(text);
            window.choose(scope);
            for (int i = 0; i < presses; ++i) {
                window.press();
                found.append(currentSn());
            }
        });
        return found;
    }
};

const QString all = QString::fromUtf8("<全部>");

TEST_F(Find, OffersAllSearchableColumnsAndOpensOnTheFindText)
{
    withFindWindow([&](FindWindow& window) {
        EXPECT_EQ(window.form->windowTitle(), QString::fromUtf8("查找"));
        EXPECT_EQ(window.scopes(), (QStringList{all, "SN", "CODE", "AMOUNT", "TZLX"}));
        // The values are what the frame remembers as scope: "All", or the column's index in the
        // grid as text.
        EXPECT_EQ(window.scope->ValueTexts(), (QStringList{"All", "0", "1", "2", "3"}));
        EXPECT_EQ(window.scope->Value(), "All");
        EXPECT_EQ(window.scope->Style(), TComboBoxStyle::csDropDownList);
        EXPECT_EQ(window.edit->maxLength(), 255);
        EXPECT_TRUE(window.find->isDefault());
        // Starts with the widget focused on opening, then follows three Tab presses, which must
        // pass through the remaining widgets in order.
        QList<QWidget*> tabOrder{QApplication::focusWidget()};
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            tabOrder.append(QApplication::focusWidget());
        }
        EXPECT_EQ(tabOrder, (QList<QWidget*>{window.edit, window.scope, window.find, window.cancel}));
        EXPECT_LT(window.edit->geometry().bottom(), window.scope->geometry().top());
        EXPECT_LT(window.scope->geometry().bottom(), window.find->geometry().top());
        EXPECT_LT(window.find->geometry().right(), window.cancel->geometry().left());
        EXPECT_LE(window.cancel->geometry().right(), window.form->width());
        EXPECT_LE(window.cancel->geometry().bottom(), window.form->height());
        EXPECT_EQ(window.form->minimumSize(), window.form->maximumSize()) << "fixed size";
    });
}

struct SearchCase {
    const char* name;
    int startSn;
    const char* text;
    const char* scope; // caption; "" for all columns
    // Its length is also the number of presses, so a search that finds nothing still needs one
    // entry: the starting sn.
    QList<int> visits;
};

void PrintTo(const SearchCase& c, std::ostream* out)
{
    *out << c.name;
}

class Search : public Find, public ::testing::WithParamInterface<SearchCase> { };

TEST_P(Search, VisitsTheMatchingRowsAfterTheCurrentOne)
{
    // The rows are loaded in sn order from 1, so an sn serves as record number too.
    adoData.SetRecNo(GetParam().startSn);
    const QString scope = *GetParam().scope ? QString::fromUtf8(GetParam().scope) : all;
    EXPECT_EQ(visits(QString::fromUtf8(GetParam().text), scope, int(GetParam().visits.size())), GetParam().visits);
}

// In the first case the search leaves row 5 and meets BX7 at 7, then runs past 10 to the top and
// meets AX3 at 3, then reaches 7 again. Where the result equals the start, as with "bx7" from 1,
// nothing was found.
const SearchCase searchCases[] = {
    {"presses go on in record order and wrap", 5, "X", "", {7, 3, 7}},
    {"the current row is never examined", 7, "BX7", "", {7, 7}},
    {"one column only", 1, "X", "CODE", {3, 7}},
    {"text is compared with letter case", 1, "bx7", "", {1}},
    {"blanks around the text are ignored", 1, "  BX7 ", "", {7}},
    {"numbers through the shown text", 1, "1,234.50", "AMOUNT", {9}},
    {"numbers through the plain value", 1, "1234.5", "AMOUNT", {9}},
    {"pick lists through the text shown", 1, "负债", "TZLX", {3, 5}},
    {"not the stored key", 2, "5", "TZLX", {2}},
    {"an empty text finds nothing", 2, "   ", "", {2}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Search, ::testing::ValuesIn(searchCases));

TEST_F(Find, ReopeningOffersTheLastTextAndScopeUntilTheScopeColumnIsHidden)
{
    visits("X", "CODE", 1);
    withFindWindow([&](FindWindow& window) {
        EXPECT_EQ(window.edit->text(), "X");
        EXPECT_EQ(window.scope->currentText(), "CODE");
        // No search is pressed after this edit, so closing with Esc must leave "X" as the
        // remembered text.
        window.edit->setText("changed, then cancelled");
    });
    EXPECT_EQ(frame.LastFindText(), "X");

    // CODE is the remembered scope. Once it is hidden the window falls back to the first entry and
    // drops the remembered text as well.
    frame.FindColumn("code", false)->SetVisible(false);
    frame.FindColumn("sn", false)->SetVisible(false);
    withFindWindow([&](FindWindow& window) {
        EXPECT_EQ(window.scopes(), (QStringList{all, "AMOUNT", "TZLX"}));
        EXPECT_EQ(window.scope->currentIndex(), 0);
        EXPECT_EQ(window.edit->text(), "");
    });
}

TEST_F(Find, BoxStatusAndHiddenColumnsAreNeitherOfferedNorSearched)
{
    frame.SetMultiSelect(true);
    frame.SetVerifyEnabled(true);
    frame.FindColumn("VC_MAKER", false)->SetVisible(false);
    frame.FindColumn("VC_FHR", false)->SetVisible(false);
    frame.FindColumn("code", false)->SetVisible(false);
    withFindWindow([&](FindWindow& window) { EXPECT_EQ(window.scopes(), (QStringList{all, "SN", "AMOUNT", "TZLX"})); });
    // X occurs just in the codes, and that column is hidden, so the search has to stay on the
    // first row.
    EXPECT_EQ(visits("X", all, 1), QList<int>{1});
}

TEST_F(Find, OneSearchableColumnHasNoAllEntry)
{
    for (const char* field : {"sn", "code", "l_tzlx"})
        frame.FindColumn(field, false)->SetVisible(false);
    withFindWindow([&](FindWindow& window) {
        EXPECT_EQ(window.scopes(), QStringList{"AMOUNT"});
        window.edit->setText("1234.5");
        // No scope is chosen first: the single entry AMOUNT must already be the current one.
        window.press();
    });
    EXPECT_EQ(currentSn(), 9);
    // The scope is the column's index in the grid, hidden columns included: sn is 0, code 1,
    // amount 2. Its place in the offered list would be 0.
    EXPECT_EQ(frame.LastFindScope(), "2");
}

TEST_F(Find, SwitchedOffTheFindActionIsDisabledAndOpensNothing)
{
    frame.SetFindEnabled(false);
    EXPECT_FALSE(frame.acFind->isEnabled());
    bool opened = false;
    // Closes a window that opens against expectation, so that trigger() returns and the test fails
    // instead of hanging.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    frame.acFind->trigger();
    // Lets the queued timer run while opened, which it captures by reference, is still alive.
    QTest::qWait(10);
    EXPECT_FALSE(opened);
    frame.SetFindEnabled(true);
    EXPECT_TRUE(frame.acFind->isEnabled());
}

} // namespace
} // namespace frametest
