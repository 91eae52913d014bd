// A stand-in for the data split module: it shows what the host handed it, so the host's
// start-up can be checked from outside the process.

#include "host/DllInterface.h"
#include "host/ModuleEntry.h"
#include "host/NavigatorIntf.h"
#include "host/voDovori.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

// Reports through one line on standard output, which the host tests search. Two environment
// variables make it throw or close itself after that line. The class is declared in a source file,
// hence the moc include at the end.
class TestModuleForm : public QWidget, public INavigator {
    Q_OBJECT
    Q_INTERFACES(INavigator)

public:
    TestModuleForm()
        : m_panel(new QLabel(QStringLiteral("导航栏"), this))
        , m_list(new QLabel(this))
    {
        setObjectName(QStringLiteral("DataSeperateForm"));
        setWindowTitle(QStringLiteral("DataSeperateForm"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_panel);
        layout->addWidget(m_list);
        m_rights = GetFormGrantFunc(this);
    }

    QWidget* GetNavigatorPanel() override { return m_panel; }

    // Fetches the day, lists that day's trades through the host and prints what it got; a step
    // that fails shows up as an empty date or -1 rows.
    void BuildNavigator() override
    {
        auto date = reinterpret_cast<GetDatabaseDateFunc>(GetLibProcAddress(QString::fromLatin1(voDovoriDllName), GetDatabaseDateName));
        // Day numbers count from 1899-12-30 and the fraction is the time of day, which floor
        // drops: 45366.75 gives 45366, which is 2024-03-15.
        const QDate day = date ? QDate(1899, 12, 30).addDays(qint64(std::floor(date()))) : QDate();
        QVariant result;
        QString error;
        const int status = BussinessMethod(QStringLiteral("bank_DataSeperate_List"),
            QStringLiteral("<param FundID=\"0\" Ywrq=\"%1\" Type=\"1\"/>").arg(day.toString(Qt::ISODate)), result, error);
        ado::RecordsetPtr rows;
        // A negative status means the call failed; rows then stays null and is shown as -1,
        // distinct from an empty list's 0.
        if (status >= 0)
            XmlToRecordSet(result.toString(), rows);
        m_list->setText(QStringLiteral("%1 笔成交").arg(rows ? rows->recordCount() : -1));
        // The tests match this text literally and cut the row count at the blank after it, so
        // keys, order and blanks must stay as they are.
        std::printf("module: user=%d rights=%d date=%s rows=%d panel-moved=%d\n", CurrentUserID(), m_rights,
            qPrintable(day.toString(Qt::ISODate)), rows ? rows->recordCount() : -1, m_panel->parentWidget() != this);
        // Standard output is buffered when it goes to a pipe; the flush gets the line out even if
        // the process later ends abnormally.
        std::fflush(stdout);
        // A zero timer fires only after control is back in the event loop, so the exception does
        // not unwind through this method's caller.
        if (qEnvironmentVariableIsSet("TEST_MODULE_THROW"))
            QTimer::singleShot(0, this, [] { throw std::runtime_error("测试模块的处理程序失败"); });
        if (qEnvironmentVariableIsSet("TEST_MODULE_CLOSE"))
            QTimer::singleShot(0, this, &QWidget::close);
    }

private:
    QLabel* m_panel;
    QLabel* m_list;
    int m_rights = 0;
};

} // namespace

// Exported under its plain C name so that it can be looked up in the library. The result pointer
// may be null, and the form is returned without a parent.
extern "C" __attribute__((visibility("default"))) QWidget* DataSeperateForm(const char16_t*, std::int32_t, std::int32_t* result)
{
    if (result)
        *result = 0;
    return new TestModuleForm;
}

// A lookup by name checks no types, so a signature that drifts from the host's function type has
// to fail here, at compile time.
static_assert(std::is_same_v<decltype(&DataSeperateForm), DataSeperateFormFunc>);

#include "TestModule.moc"
