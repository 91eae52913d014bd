/*
 * Checks a dialog base that keeps a header and a footer around the controls a descendant places,
 * and that handles Enter, Escape and refused characters itself. SampleDialog plays the descendant:
 * it sizes itself, places its controls and then calls FormCreate. The fixture opens a dialog
 * without blocking and sends keys to whichever widget has the focus. The tests then read back
 * geometry, focus, text, button clicks or the dialog result.
 */
#include "framework/Base_DlgForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// A descendant as the module's dialogs are built: controls placed on the form between header
// and footer, created here in an order unlike their positions.
class SampleDialog : public TBaseDialogForm {
public:
    explicit SampleDialog(const QPixmap& picture = QPixmap())
        : TBaseDialogForm(LayoutOnly{})
    {
        resize(290, 225);
        // Read by rows the controls run combo (20,70), right (150,70), lower (10,120), memo
        // (10,150), while they are created as lower, memo, right, combo. Sorting by left edge
        // alone would also fail, as lower lies further left than combo.
        lower = Place(new QLineEdit(this), 10, 120);
        memo = Place(new QPlainTextEdit(this), 10, 150);
        right = Place(new QLineEdit(this), 150, 70);
        combo = Place(new QComboBox(this), 20, 70);
        // Makes the combo accept typed text, which the refused-characters test needs.
        combo->setEditable(true);
        if (!picture.isNull()) {
            ImageTool->setPixmap(picture);
            ImageTool->setGeometry(4, 5, 16, 16);
        }
        // Called last, when size, controls and any picture are already in place for it to work
        // with.
        FormCreate();
    }

    QLineEdit* lower;
    QPlainTextEdit* memo;
    QLineEdit* right;
    QComboBox* combo;

private:
    // Gives each control the same 120 by 22 size and returns it with its own type, so the result
    // can go straight into a typed member. The form owns the widget through the parent passed at
    // creation.
    template <typename W>
    W* Place(W* widget, int left, int top)
    {
        widget->setGeometry(left, top, 120, 22);
        return widget;
    }
};

class DialogFormTest : public ::testing::Test {
protected:
    // Shows the dialog without waiting for anyone and makes it the active window.
    static void Open(QDialog& dialog)
    {
        // open() returns at once, where exec() would block the test in its own event loop.
        dialog.open();
        // QApplication::focusWidget() is null while no window of the application is active, and
        // the key helpers send to that widget.
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    // The target is looked up at each press, so a series of keys follows the focus as earlier keys
    // move it.
    static void Press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    static void Type(char character) { QTest::keyClick(QApplication::focusWidget(), character); }
};

TEST_F(DialogFormTest, FrameOfTheBaseDialog)
{
    TBaseDialogForm dialog;
    Open(dialog);
    EXPECT_EQ(dialog.windowTitle(), "BaseDialogForm");
    EXPECT_EQ(dialog.size(), QSize(392, 280));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.font().pointSize(), 9);
    EXPECT_EQ(dialog.LabelTitle->text(), "LabelTitle");
    EXPECT_TRUE(dialog.LabelTitle->font().bold());
    EXPECT_EQ(dialog.LabelDesc->text(), "LabelDesc");
    EXPECT_EQ(dialog.PanelHead->geometry(), QRect(0, 0, 392, 48));
    EXPECT_EQ(dialog.PanelFoot->geometry(), QRect(0, 239, 392, 41));
    // The footer ends at 239 + 41 = 280, the dialog's height. Cancel ends at 297 + 73 = 370, 22
    // short of the right edge, and OK ends at 290, 7 before Cancel. The descendant test expects
    // the same gaps at another width.
    EXPECT_EQ(dialog.BBtnOK->geometry(), QRect(217, 8, 73, 25));
    EXPECT_EQ(dialog.BBtnCancel->geometry(), QRect(297, 8, 73, 25));
    EXPECT_EQ(dialog.BBtnOK->text(), QString::fromUtf8("确定"));
    EXPECT_EQ(dialog.BBtnCancel->text(), QString::fromUtf8("取消"));
    for (QPushButton* button : {dialog.BBtnOK, dialog.BBtnCancel}) {
        EXPECT_EQ(button->iconSize(), QSize(18, 18));
        EXPECT_FALSE(button->icon().pixmap(18, 18, QIcon::Normal).isNull());
        EXPECT_FALSE(button->icon().pixmap(18, 18, QIcon::Disabled).isNull());
    }
}

TEST_F(DialogFormTest, DescendantSizeKeepsHeaderAndFooterAtTheEdges)
{
    SampleDialog dialog;
    Open(dialog);
    EXPECT_EQ(dialog.size(), QSize(290, 225));
    EXPECT_EQ(dialog.PanelHead->geometry(), QRect(0, 0, 290, 48));
    // The bevel covers the last two pixel rows of the 48 high header: 46 + 2 = 48.
    EXPECT_EQ(dialog.Bevel1->geometry(), QRect(0, 46, 290, 2));
    EXPECT_EQ(dialog.PanelFoot->geometry(), QRect(0, 184, 290, 41));
    // At width 290 this gives a left edge of 195 for Cancel and 115 for OK.
    EXPECT_EQ(dialog.BBtnCancel->geometry(), QRect(290 - 22 - 73, 8, 73, 25));
    EXPECT_EQ(dialog.BBtnOK->geometry(), QRect(290 - 22 - 73 - 7 - 73, 8, 73, 25));
}

TEST_F(DialogFormTest, PlacedCentredOverTheMainWindow)
{
    QMainWindow mainWindow;
    mainWindow.setGeometry(100, 80, 900, 700);
    mainWindow.show();
    TBaseDialogForm dialog;
    Open(dialog);
    // Both rectangles include the window frame, so title bar and border sizes do not upset the
    // comparison.
    EXPECT_EQ(dialog.frameGeometry().center(), mainWindow.frameGeometry().center());
}

TEST_F(DialogFormTest, CompareControlPosOrdersRowsThenColumns)
{
    QWidget parent;
    auto at = [&parent](int left, int top) {
        auto* widget = new QWidget(&parent);
        widget->move(left, top);
        return widget;
    };
    QWidget* topLeft = at(10, 20);
    QWidget* topRight = at(200, 20);
    // One pixel lower is already a later row: (200,20) comes before (0,21) although it lies far to
    // the right.
    QWidget* belowFarLeft = at(0, 21);
    struct Case {
        const QWidget* a;
        const QWidget* b;
        int sign;
    } cases[] = {
        {topLeft, topRight, -1},
        {topRight, topLeft, 1},
        {topRight, belowFarLeft, -1},
        {belowFarLeft, topLeft, 1},
        {topLeft, topLeft, 0},
        {nullptr, topLeft, 0},
        {topLeft, nullptr, 0},
    };
    for (const Case& c : cases) {
        const int result = TBaseDialogForm::CompareControlPos(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because only its sign matters to the order.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
}

TEST_F(DialogFormTest, TabOrderFollowsPositionsAndEnterMovesLikeTab)
{
    // Each key walks a fresh dialog, so focus left by the Tab round cannot help the Enter round.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
        SampleDialog dialog;
        Open(dialog);
        dialog.combo->setFocus();
        QList<QWidget*> visited{QApplication::focusWidget()};
        for (int i = 0; i < 3; ++i) {
            Press(key);
            visited << QApplication::focusWidget();
        }
        // The memo takes Enter as a line break, so the walk stops there.
        const QList<QWidget*> expected{dialog.combo, dialog.right, dialog.lower, dialog.memo};
        EXPECT_EQ(visited, expected) << (key == Qt::Key_Tab ? "Tab" : "Enter");
        // Enter in an edit must move the focus, not press a default button and close the dialog.
        EXPECT_TRUE(dialog.isVisible());
    }
}

TEST_F(DialogFormTest, EnterReachesTheFooterAndClicksTheFocusedButton)
{
    SampleDialog dialog;
    Open(dialog);
    dialog.memo->setReadOnly(true); // no line breaks: it gives up the focus instead
    dialog.memo->setFocus();
    // Watches from before the first Enter, which must only move the focus to OK; the second Enter,
    // with OK focused, clicks it.
    QSignalSpy clicks(dialog.BBtnOK, &QPushButton::clicked);
    Press(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), dialog.BBtnOK);
    EXPECT_EQ(clicks.count(), 0);
    Press(Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(dialog.isVisible()) << "the OK button has no result of its own";
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog.BBtnCancel);
}

TEST_F(DialogFormTest, MultiLineEditorReceivesEnter)
{
    SampleDialog dialog;
    Open(dialog);
    dialog.memo->setFocus();
    Type('a');
    Press(Qt::Key_Return);
    Type('b');
    EXPECT_EQ(dialog.memo->toPlainText(), "a\nb");
    EXPECT_EQ(QApplication::focusWidget(), dialog.memo);
}

TEST_F(DialogFormTest, SingleLineEditsRefuseFiveCharacters)
{
    SampleDialog dialog;
    Open(dialog);
    // The three controls expose their text through different methods, so each case carries a
    // lambda without captures that fits a plain function pointer.
    struct Case {
        QWidget* control;
        QString (*text)(SampleDialog&);
        bool refused;
    } cases[] = {
        {dialog.right, [](SampleDialog& d) { return d.right->text(); }, true},
        {dialog.combo, [](SampleDialog& d) { return d.combo->currentText(); }, false},
        {dialog.memo, [](SampleDialog& d) { return d.memo->toPlainText(); }, false},
    };
    for (const Case& c : cases) {
        c.control->setFocus();
        for (const char character : {'"', '&', '\'', '<', '>', 'x'})
            Type(character);
        // Where the five are refused only the x arrives, which also shows that ordinary typing
        // still works; elsewhere all six stand in the order typed.
        EXPECT_EQ(c.text(dialog), c.refused ? QString("x") : QString("\"&'<>x")) << c.control->metaObject()->className();
    }
}

TEST_F(DialogFormTest, EscapePressesCancel)
{
    SampleDialog dialog;
    Open(dialog);
    QSignalSpy cancels(dialog.BBtnCancel, &QPushButton::clicked);
    dialog.right->setFocus();
    Press(Qt::Key_Escape);
    // Escape has to go through the Cancel button, so that a handler on its click runs too, instead
    // of only rejecting the dialog.
    EXPECT_EQ(cancels.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(DialogFormTest, HeaderPictureLoadedOnlyWhenTheLayoutGaveNone)
{
    TBaseDialogForm plain;
    const QPixmap loaded = plain.ImageTool->pixmap();
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(loaded.size(), QSize(38, 48));
    // The label is smaller than the 38 by 48 picture, so the picture shows whole only because the
    // contents are scaled.
    EXPECT_EQ(plain.ImageTool->geometry(), QRect(10, 3, 32, 40));
    EXPECT_TRUE(plain.ImageTool->hasScaledContents());
    const QImage image = loaded.toImage();
    // Pixels count from 0, so (0,47) is the bottom left corner and (37,0) the top right one.
    EXPECT_EQ(qAlpha(image.pixel(0, 47)), 0) << "the red background is transparent";
    EXPECT_EQ(qAlpha(image.pixel(37, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(14, 20)), 255) << "the page is drawn";

    QPixmap own(16, 16);
    own.fill(Qt::blue);
    SampleDialog descendant(own);
    // Equal cache keys mean the label still holds the descendant's own pixmap, not one loaded over
    // it.
    EXPECT_EQ(descendant.ImageTool->pixmap().cacheKey(), own.cacheKey());
    EXPECT_EQ(descendant.ImageTool->geometry(), QRect(4, 5, 16, 16));
}

} // namespace
