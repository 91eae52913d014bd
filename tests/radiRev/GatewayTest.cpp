/*
 * Drives the host's global functions against a scripted backend, so each test sets the reply,
 * calls through the gateway and then reads back both the outputs and what the backend was asked.
 * The backend and current user are shared state that the fixture's session supplies, and some
 * tests unregister the backend midway. Recordset parsing and the posted account set message need
 * no backend and are tested without the fixture.
 */
#include "tests/support/QtPrinters.h"
#include "tests/support/TextRowset.h"

#include "host/AccountSetMessage.h"
#include "host/DllInterface.h"
#include "host/CodePage.h"
#include "host/Psadodb.h"
#include "installation/radiRev/BusinessBackend.h"
#include "tests/support/GatewaySession.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Answers every method the same way and remembers what it was asked.
class ScriptedBackend : public radiRev::BusinessBackend {
public:
    int status = 0;
    QVariant answer;
    QString message;
    // Makes both overrides throw, so one flag covers the method path and the grant path.
    bool throws = false;
    int grant = 0;

    int calls = 0;
    int lastUser = -1;
    QString lastMethod;
    QString lastParam;
    QString lastForm;

    int call(int userId, const QString& method, const QString& param, QVariant& result, QString& error) override
    {
        ++calls;
        lastUser = userId;
        lastMethod = method;
        lastParam = param;
        if (throws)
            throw std::runtime_error("数据库已断开");
        // Result and message are filled in whatever the status, so dropping the result of a failed
        // call is left to the gateway under test.
        result = answer;
        error = message;
        return status;
    }
    int formGrant(int userId, const QString& formName) override
    {
        if (throws)
            throw std::runtime_error("数据库已断开");
        lastUser = userId;
        lastForm = formName;
        return grant;
    }
};

class RadiRevGateway : public ::testing::Test {
protected:
    ScriptedBackend backend;
    // Must stay below backend: members are built in declaration order and destroyed in reverse, so
    // the backend outlives the session that refers to it.
    GatewaySession session{backend, 7, "u07"};
};

struct StatusCase {
    int status;
    QString answer;
    QString message;
    bool resultKept; // a failure hands back no result data
};

TEST_F(RadiRevGateway, PassesStatusResultAndErrorThroughBothOverloads)
{
    // Only a negative status counts as failure. Status 3 keeps its "<xml>3</xml>", while -1 loses
    // the "<xml/>" the backend supplied but keeps its message.
    const StatusCase cases[] = {
        {0, "<xml/>", "", true},
        {3, "<xml>3</xml>", "", true},
        {-1, "<xml/>", "账套不存在", false},
        {-5, "", "", false},
    };
    for (const StatusCase& c : cases) {
        backend.status = c.status;
        backend.answer = c.answer;
        backend.message = c.message;

        // Both outputs start with old text, so a call that leaves either one untouched fails the
        // checks below.
        QVariant result = QStringLiteral("stale");
        QString error = QStringLiteral("stale");
        EXPECT_EQ(BussinessMethod(QStringLiteral("bank_DataSeperate_List"), QStringLiteral("<param/>"), result, error), c.status);
        EXPECT_EQ(result, c.resultKept ? QVariant(c.answer) : QVariant());
        EXPECT_EQ(error, c.message);

        QVariant result8;
        QString error8;
        // The byte overload must decode its arguments: 默认 leaves here as code page bytes and has
        // to reach the backend as the same QString.
        EXPECT_EQ(BussinessMethod(ToCodePage("Get_Account_SysParam"), ToCodePage("<Param Default=\"默认\"/>"), result8, error8), c.status);
        EXPECT_EQ(backend.lastParam, QStringLiteral("<Param Default=\"默认\"/>"));
        EXPECT_EQ(result8, result);
        EXPECT_EQ(error8, error);
    }
    EXPECT_EQ(backend.lastUser, 7);
    EXPECT_EQ(CurrentUserID(), 7);
    EXPECT_EQ(radiRev::CurrentUserCode(), "u07");
}

TEST_F(RadiRevGateway, WithoutBackendFailsWithAMessage)
{
    radiRev::RegisterBusinessBackend(nullptr);
    QVariant result = QStringLiteral("stale");
    QString error;
    // Just the sign is checked, since callers tell failure by a negative status. The error must
    // name the requested method.
    EXPECT_LT(BussinessMethod(QStringLiteral("DataSperateImport"), QStringLiteral("<param/>"), result, error), 0);
    EXPECT_TRUE(error.contains("DataSperateImport")) << error.toStdString();
    EXPECT_FALSE(result.isValid());
}

TEST_F(RadiRevGateway, BackendExceptionBecomesFailureWithItsMessage)
{
    backend.throws = true;
    QVariant result;
    QString error;
    EXPECT_LT(BussinessMethod(QStringLiteral("Bank_DataSeperate_Add"), QStringLiteral("<Param/>"), result, error), 0);
    EXPECT_TRUE(error.contains("数据库已断开")) << error.toStdString();
    EXPECT_FALSE(result.isValid());

    QWidget form;
    form.setObjectName("DataSeperateForm");
    // A grant query has no error argument, so an exception can only show up as grant 0.
    EXPECT_EQ(GetFormGrantFunc(&form), 0);
}

TEST_F(RadiRevGateway, FormGrantAsksForTheCurrentUserAndTheFormName)
{
    backend.grant = 5;
    QWidget form;
    form.setObjectName("DataSeperateForm");
    EXPECT_EQ(GetFormGrantFunc(&form), 5);
    EXPECT_EQ(backend.lastUser, 7);
    EXPECT_EQ(backend.lastForm, "DataSeperateForm");
    // The backend would still grant 5 here, so the 0 comes from the null form itself.
    EXPECT_EQ(GetFormGrantFunc(nullptr), 0);

    radiRev::RegisterBusinessBackend(nullptr);
    EXPECT_EQ(GetFormGrantFunc(&form), 0);
}

TEST(RadiRevXmlToRecordSet, MakesARecordsetOrLeavesItUnassigned)
{
    // The second row's name is a null QString, which must come back as an invalid QVariant rather
    // than as empty text.
    const QString good = testrowset::textRowset("code", "name", {{"1", "一号基金"}, {"37", QString()}});
    ado::RecordsetPtr rows;
    XmlToRecordSet(good, rows);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->recordCount(), 2);
    // Field indexes count from zero, so 1 is "name". The cursor already stands on the first row
    // without a move.
    EXPECT_EQ(TpsADOData::GetFieldValue(*rows, 1), QVariant("一号基金"));
    rows->moveNext();
    EXPECT_EQ(TpsADOData::GetFieldValue(*rows, "code"), QVariant("37"));
    EXPECT_FALSE(TpsADOData::GetFieldValue(*rows, "name").isValid());

    ado::RecordsetPtr fromBytes;
    XmlToRecordSet(good.toUtf8(), fromBytes);
    ASSERT_TRUE(fromBytes);
    EXPECT_EQ(fromBytes->recordCount(), 2);

    // Covers empty input, broken markup, plain text and well-formed XML that holds no recordset.
    for (const QString& bad : {QString(), QStringLiteral("<xml"), QStringLiteral("不是XML"), QStringLiteral("<xml/>")}) {
        ado::RecordsetPtr none = rows; // a stale recordset must not survive
        XmlToRecordSet(bad, none);
        EXPECT_FALSE(none) << bad.toStdString();
        XmlToRecordSet(bad.toUtf8(), none);
        EXPECT_FALSE(none) << bad.toStdString();
    }
}

class MessageTarget : public QObject {
public:
    QList<QPair<qint64, qint64>> received;
    bool event(QEvent* e) override
    {
        // The type check is what makes the static_cast valid; other events go on to QObject.
        if (e->type() == TAccountSetMessage::MessageType) {
            auto* message = static_cast<TAccountSetMessage*>(e);
            received.append({message->WParam(), message->LParam()});
            return true;
        }
        return QObject::event(e);
    }
};

TEST(RadiRevAccountSetMessage, ArrivesThroughTheEventLoopWithBothParameters)
{
    MessageTarget form;
    PostAccountSetMessage(&form, TAccountSetMessage::SelectAccountSet, 37);
    PostAccountSetMessage(&form, 1, 2);
    // A null target must be tolerated and add nothing: the count below stays at two.
    PostAccountSetMessage(nullptr, 9999, 1);
    // Nothing may arrive before the queue is flushed, which shows that the message is posted and
    // not sent directly.
    EXPECT_TRUE(form.received.isEmpty());
    QCoreApplication::sendPostedEvents(&form);
    ASSERT_EQ(form.received.size(), 2);
    // SelectAccountSet has the value 9999, and the messages keep their posting order.
    EXPECT_EQ(form.received[0], qMakePair(qint64(9999), qint64(37)));
    EXPECT_EQ(form.received[1], qMakePair(qint64(1), qint64(2)));
}

} // namespace
