/*
 * Drives the wait window as a user would see it, by finding it among the application's top-level
 * widgets and reading its label and button. The first test covers plain showing, re-captioning and
 * closing. The second hands work to RunInWaitForm, which blocks the test while the window handles
 * events, so clicks are queued with a timer before the call. Results come back through captured
 * locals that are read once the call has returned.
 */
#include "tests/support/QtPrinters.h"
#include "host/Vnwaitform.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Hidden windows are skipped, so one that is closed but not yet deleted does not count as shown.
QList<QWidget*> waitForms()
{
    QList<QWidget*> forms;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "WaitForm" && w->isVisible())
            forms.append(w);
    }
    return forms;
}

// Gives a null string unless exactly one window is up, so comparing with a text also checks that
// there is no second window.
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
    // Closing with no window open must do nothing.
    CloseWaitForm();

    {
        WaitFormScope scope("请稍候");
        EXPECT_EQ(shownMessage(), "请稍候");
    }
    EXPECT_TRUE(waitForms().isEmpty());
}

// findChild also returns hidden children, so a result here does not mean that the button can be
// seen.
QPushButton* cancelButton()
{
    const QList<QWidget*> forms = waitForms();
    return forms.size() == 1 ? forms[0]->findChild<QPushButton*>("WaitFormCancel") : nullptr;
}

// The work runs on another thread while the window takes events: the cancel button is there
// and modal, a click reaches the work, and the window stays without the button afterwards.
TEST(RadiRevWaitForm, WorkRunsBesideTheWindowAndCanBeCancelled)
{
    ShowWaitForm("读取拆分数据开始，请稍候...");
    bool buttonOffered = false;
    bool modal = false;
    // A zero timer fires when an event loop next runs, which here is the one inside RunInWaitForm.
    QTimer::singleShot(0, [&] {
        QPushButton* button = cancelButton();
        buttonOffered = button != nullptr && button->isVisible() && button->isEnabled();
        modal = QApplication::activeModalWidget() == button->window();
        QTest::mouseClick(button, Qt::LeftButton);
    });
    const std::thread::id ui = std::this_thread::get_id();
    bool otherThread = false;
    bool cancelled = false;
    RunInWaitForm(QString(), [&](const std::atomic<bool>& cancel) {
        otherThread = std::this_thread::get_id() != ui;
        // The deadline ends the work if the click never arrives; cancelled then stays false and
        // the test fails instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!cancel && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        cancelled = cancel;
    });
    EXPECT_TRUE(otherThread);
    EXPECT_TRUE(buttonOffered);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(cancelled);
    // The null text passed to RunInWaitForm kept the message already shown.
    EXPECT_EQ(shownMessage(), "读取拆分数据开始，请稍候...");
    ASSERT_NE(cancelButton(), nullptr);
    EXPECT_FALSE(cancelButton()->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // An exception from the work's thread has to reach the caller.
    EXPECT_THROW(RunInWaitForm("请稍候", [](const std::atomic<bool>&) { throw std::runtime_error("failed"); }), std::runtime_error);
    CloseWaitForm();

    // Without a wait window before, the one shown for the work goes with it.
    QString shownDuringWork;
    QTimer::singleShot(0, [&] {
        shownDuringWork = shownMessage();
        QTest::mouseClick(cancelButton(), Qt::LeftButton);
    });
    RunInWaitForm(QString(), [](const std::atomic<bool>& cancel) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!cancel && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_EQ(shownDuringWork, "请稍候...");
    EXPECT_TRUE(waitForms().isEmpty());
}

} // namespace
