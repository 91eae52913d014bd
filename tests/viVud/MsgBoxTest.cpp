/*
 * Checks message boxes in three settings: recorded and answered with a fixed id, handed to a
 * callback, and really shown as a modal QMessageBox. A recorder or redirect works for as long as
 * its object lives, and the newest one alone takes the box, so scopes decide who answers. With
 * neither in place, vnMsgBox blocks until the box is closed. The last test therefore queues a
 * timer first, which looks at the open box, answers it and so lets the call return the button id.
 */
#include "tests/support/QtPrinters.h"
#include "host/Vnwinutils.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(ViVudMsgBoxRecorder, RecordsBoxesAndAnswersWithoutShowingThem)
{
    vnMsgBoxRecorder outer(IDOK);
    {
        vnMsgBoxRecorder inner(IDNO);
        EXPECT_EQ(vnMsgBox("确定删除？", "删除", MB_YESNO | MB_ICONQUESTION), IDNO);
        ASSERT_EQ(inner.boxes().size(), 1);
        EXPECT_EQ(inner.boxes()[0].text, "确定删除？");
        EXPECT_EQ(inner.boxes()[0].caption, "删除");
        EXPECT_EQ(inner.boxes()[0].flags, MB_YESNO | MB_ICONQUESTION);
    }
    // The inner recorder is gone, so the outer one answers again. Its list holds this box alone,
    // which shows that the inner box was not passed on to it.
    EXPECT_EQ(vnMsgBox("导入拆分数据成功", "导入拆分数据", 48), IDOK);
    ASSERT_EQ(outer.boxes().size(), 1);
    EXPECT_EQ(outer.boxes()[0].text, "导入拆分数据成功");
}

TEST(ViVudMsgBoxRedirect, HandsEveryBoxOnAndAnswersWithItsMostCautiousButton)
{
    vnMsgBoxRecorder older(IDYES);
    QStringList seen;
    // The callback returns nothing, so the answer has to come from the button flags. It holds seen
    // by reference, so seen must be declared first and outlive the redirect.
    vnMsgBoxRedirect redirect([&seen](const vnMsgBoxInterceptor::Box& box) { seen << box.caption + u'|' + box.text; });
    EXPECT_EQ(vnMsgBox("获取失败", "获取数据错误", MB_ICONERROR), IDOK);
    EXPECT_EQ(vnMsgBox("确定删除？", "删除", MB_YESNO | MB_ICONQUESTION), IDNO);
    // With Yes, No and Cancel together, Cancel wins over No.
    EXPECT_EQ(vnMsgBox("继续？", "导入", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(vnMsgBox("重试？", "导入", MB_ABORTRETRYIGNORE), IDABORT);
    EXPECT_EQ(seen, (QStringList{"获取数据错误|获取失败", "删除|确定删除？", "导入|继续？", "导入|重试？"}));
    EXPECT_TRUE(older.boxes().isEmpty()) << "the newest one takes the box";
}

struct BoxCase {
    int flags;
    QMessageBox::Icon icon;
    QStringList buttons; // in the order shown
    QString defaultButton;
    // Has to close the box, or vnMsgBox never returns and the test hangs.
    std::function<void(QMessageBox*)> answer;
    int expected;
};

// Clicks the button whose text matches exactly. If there is none, the test fails but the box is
// still rejected, so that the modal loop ends.
void press(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    box->reject();
}

TEST(ViVudMsgBox, ShowsTheIconAndButtonsOfItsFlagsAndAnswersTheButtonId)
{
    // Icon, button set and default button are combined in one number: 32 | MB_YESNO |
    // MB_DEFBUTTON2 asks for the question icon, 是 and 否, with the second button as default. The
    // Escape rows show what dismissal answers: IDOK for a lone OK, IDCANCEL where there is a
    // Cancel, IDNO for Yes/No and IDABORT for Abort/Retry/Ignore.
    const BoxCase cases[] = {
        {0, QMessageBox::NoIcon, {"确定"}, "确定", [](QMessageBox* b) { press(b, "确定"); }, IDOK},
        {16, QMessageBox::Critical, {"确定"}, "确定", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, IDOK},
        {48 | MB_OKCANCEL, QMessageBox::Warning, {"确定", "取消"}, "确定", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, IDCANCEL},
        {64 | MB_OKCANCEL, QMessageBox::Information, {"确定", "取消"}, "确定", [](QMessageBox* b) { press(b, "确定"); }, IDOK},
        {32 | MB_YESNO | MB_DEFBUTTON2, QMessageBox::Question, {"是", "否"}, "否", [](QMessageBox* b) { press(b, "是"); }, IDYES},
        {MB_YESNO, QMessageBox::NoIcon, {"是", "否"}, "是", [](QMessageBox* b) { press(b, "否"); }, IDNO},
        {MB_YESNO, QMessageBox::NoIcon, {"是", "否"}, "是", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, IDNO},
        {MB_YESNOCANCEL, QMessageBox::NoIcon, {"是", "否", "取消"}, "是", [](QMessageBox* b) { press(b, "取消"); }, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, QMessageBox::NoIcon, {"中止", "重试", "忽略"}, "忽略", [](QMessageBox* b) { press(b, "重试"); }, IDRETRY},
        {MB_ABORTRETRYIGNORE, QMessageBox::NoIcon, {"中止", "重试", "忽略"}, "中止", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, IDABORT},
        {MB_YESNOCANCEL, QMessageBox::NoIcon, {"是", "否", "取消"}, "是", [](QMessageBox* b) { b->close(); }, IDCANCEL},
        {MB_RETRYCANCEL, QMessageBox::NoIcon, {"重试", "取消"}, "重试", [](QMessageBox* b) { press(b, "取消"); }, IDCANCEL},
    };
    for (const BoxCase& c : cases) {
        bool seen = false;
        // Must be queued before vnMsgBox, which blocks; the timer then fires inside the box's own
        // event loop. The captured references stay valid because the call is still waiting at that
        // point.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                ADD_FAILURE() << "no modal box for flags " << c.flags;
                return;
            }
            seen = true;
            EXPECT_EQ(box->windowTitle(), "标题");
            EXPECT_EQ(box->text(), "正文");
            EXPECT_EQ(box->icon(), c.icon) << c.flags;
            QStringList shown;
            for (QAbstractButton* button : box->buttons())
                shown.append(button->text());
            // Each expected text present plus an equal count means the same set of buttons; their
            // order is not compared.
            for (const QString& text : c.buttons)
                EXPECT_TRUE(shown.contains(text)) << c.flags << " " << text.toStdString();
            EXPECT_EQ(shown.size(), c.buttons.size()) << c.flags;
            EXPECT_EQ(box->defaultButton()->text(), c.defaultButton) << c.flags;
            c.answer(box);
        });
        EXPECT_EQ(vnMsgBox("正文", "标题", c.flags), c.expected) << c.flags;
        // Shows that the answer came from a box the timer really found, and not from a call that
        // returned without showing one.
        EXPECT_TRUE(seen);
    }
}

} // namespace
