#include "tests/support/QtPrinters.h"
#include "host/Vnwaitform.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

QList<QWidget*> waitForms()
{
    QList<QWidget*> forms;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "WaitForm" && w->isVisible())
            forms.append(w);
    }
    return forms;
}

QString shownMessage()
{
    const QList<QWidget*> forms = waitForms();
    return forms.size() == 1 ? forms[0]->findChild<QLabel*>("WaitFormMessage")->text() : QString();
}

TEST(RadiRevWaitForm, ShowsReCaptionsAndCloses)
{
    ShowWaitForm("读取拆分数据开始，请稍候...");
    EXPECT_EQ(shownMessage(), "读取拆分数据开始，请稍候...");
    ShowWaitForm("导入拆分数据开始，请稍候...");
    EXPECT_EQ(waitForms().size(), 1);
    EXPECT_EQ(shownMessage(), "导入拆分数据开始，请稍候...");
    CloseWaitForm();
    EXPECT_TRUE(waitForms().isEmpty());
    CloseWaitForm();

    {
        WaitFormScope scope("请稍候");
        EXPECT_EQ(shownMessage(), "请稍候");
    }
    EXPECT_TRUE(waitForms().isEmpty());
}

} // namespace
