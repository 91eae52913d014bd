/*
 * Sends requests that must be refused and checks three things: a negative status, a message that
 * says what was wrong, and a database that is unchanged afterwards. The first test covers
 * malformed XML and bad attributes over several methods, the second covers length bounds and NUL
 * characters in an import, and the last an unknown caller. The first two take a snapshot before
 * their calls and compare it after the last one.
 */
#include "BackendFixture.h"

#include "installation/backend/ParamXml.h"

namespace {

using BackendErrorsTest = BackendFixture;

TEST_P(BackendErrorsTest, BadCallsFailWithAMessageAndWriteNothing)
{
    struct Case {
        const char* method;
        const char* param;
        const char* says; // part of the message
    };
    // Each row breaks one rule, and its last text is what the message must mention: the attribute
    // at fault, the offending value or the kind of error. The date rows show that Ywrq must be a
    // real calendar day in exact yyyy-MM-dd form with ASCII digits: 2024-02-30, 2024-3-15 and a
    // trailing blank are all refused.
    const Case cases[] = {
        {"bank_DataSeperate_List", "<param FundID=\"1\" Ywrq=\"2024-03-15\"", "XML"},
        {"bank_DataSeperate_List", "", "XML"},
        {"bank_DataSeperate_List", "<param Ywrq=\"2024-03-15\" Type=\"1\"/>", "FundID"},
        {"bank_DataSeperate_List", "<param FundID=\"1 OR 1=1\" Ywrq=\"2024-03-15\" Type=\"1\"/>", "FundID"},
        {"bank_DataSeperate_List", "<param FundID=\"-1\" Ywrq=\"2024-03-15\" Type=\"1\"/>", "FundID"},
        {"bank_DataSeperate_List", "<param FundID=\"1\" Ywrq=\"2024/03/15\" Type=\"1\"/>", "Ywrq"},
        {"bank_DataSeperate_List", "<param FundID=\"1\" Ywrq=\"2024-02-30\" Type=\"1\"/>", "Ywrq"},
        {"bank_DataSeperate_List", "<param FundID=\"1\" Ywrq=\"2024-3-15\" Type=\"1\"/>", "Ywrq"},
        {"bank_DataSeperate_List", "<param FundID=\"1\" Ywrq=\"0000-01-01\" Type=\"1\"/>", "Ywrq"},
        {"bank_DataSeperate_List", "<param FundID=\"1\" Ywrq=\"2024-03-15 \" Type=\"1\"/>", "Ywrq"},
        {"bank_DataSeperate_List", "<param FundID=\"1\" Ywrq=\"２０２４-03-15\" Type=\"1\"/>", "Ywrq"},
        {"bank_DataSeperate_List", "<param FundID=\"1\" Ywrq=\"2024-03-15\" Type=\"6\"/>", "Type"},
        {"bank_DataSeperate_List", "<query FundID=\"1\" Ywrq=\"2024-03-15\" Type=\"1\"/>", "query"},
        {"Get_Account_SysParam", "<Param FundID=\"1\" Default=\"2\" Desc=\"\"/>", "Param"},
        {"Get_Account_SysParam", "<Param FundID=\"x\" Param=\"A\" Default=\"2\" Desc=\"\"/>", "FundID"},
        {"Get_SysParam_Encrypt", "<oops", "XML"},
        {"sys_Dictionary", "<param Name=\"没有的字典\"/>", "没有的字典"},
        {"sys_Dictionary", "<param/>", "Name"},
        {"sys_DatabaseDate", "not xml", "XML"},
        {"bank_List", "", "bank_List"},
        {"Bank_DataSeperate_Add", "<Param sjcf=\"0\" ><Item FundID=\"1\"/></Param>", "rq"},
        {"DataSperateImport", "<param > <Item/>", "XML"},
        // As strict as the README says: one root, each attribute once, numbers as %d writes them.
        {"bank_DataSeperate_List", "<param FundID=\"1\" Ywrq=\"2024-03-15\" Type=\"1\"/><param FundID=\"2\"/>", "根元素"},
        {"sys_DatabaseDate", "<a/><b/>", "根元素"},
        {"bank_DataSeperate_List", "<param FundID=\"1\" FundID=\"2\" Ywrq=\"2024-03-15\" Type=\"1\"/>", "重复给出属性 FundID"},
        {"Bank_DataSeperate_Add", "<Param sjcf=\"0\"><Item sqbh=\"1\" sqbh=\"2\"/></Param>", "重复给出属性 sqbh"},
        {"bank_DataSeperate_List", "<param FundID=\"+5\" Ywrq=\"2024-03-15\" Type=\"1\"/>", "“+5”不是整数"},
        {"bank_DataSeperate_List", "<param FundID=\"-0\" Ywrq=\"2024-03-15\" Type=\"1\"/>", "“-0”不是整数"},
        {"bank_DataSeperate_List", "<param FundID=\"01\" Ywrq=\"2024-03-15\" Type=\"1\"/>", "“01”不是整数"},
        {"bank_DataSeperate_List", "<param FundID=\"99999999999\" Ywrq=\"2024-03-15\" Type=\"1\"/>", "不是整数"},
        {"bank_DataSeperate_List", "<param FundID=\"1&#0;\" Ywrq=\"2024-03-15\" Type=\"1\"/>", "NUL"},
        {"bank_DataSeperate_List", "<param FundID=\"1&#x00;\" Ywrq=\"2024-03-15\" Type=\"1\"/>", "NUL"},
    };
    // Taken before the first call. Both the table contents and the raw bytes of the file are kept,
    // since a write that is undone could leave equal tables in a changed file.
    const QByteArray file = fileBytes(path());
    const QStringList before = tableText();
    for (const Case& c : cases) {
        const QString method = QString::fromUtf8(c.method);
        const Answer answer = call(method, QString::fromUtf8(c.param));
        EXPECT_LT(answer.status, 0) << c.method << " " << c.param;
        // A refused call must leave the result null, so a caller can't take a partial answer for a
        // real one.
        EXPECT_TRUE(answer.result.isNull()) << c.method << " " << c.param;
        // The message must also name the method exactly as it was called, which lets a reader of a
        // log tell which request failed.
        EXPECT_TRUE(answer.error.contains(method)) << qPrintable(answer.error);
        EXPECT_TRUE(answer.error.contains(QString::fromUtf8(c.says))) << c.param << ": " << qPrintable(answer.error);
    }
    // Compared once after all the cases, so a failure here means that at least one of them wrote,
    // without telling which.
    EXPECT_EQ(tableText(), before);
    EXPECT_EQ(fileBytes(path()), file);
}

TEST_P(BackendErrorsTest, TextsPastTheirBoundsOrHoldingNulAreRefusedAndNothingIsWritten)
{
    struct Case {
        const char* name;
        QString param;
        const char* says;
    };
    // The only placeholder is mbb, so the cases differ in that one value and the rest of the item
    // stays well formed.
    const QString item = QStringLiteral("<Item rq=\"2024-03-15\" cjbm=\"X\" tzlx=\"0\" ztbh=\"1\" mbb=\"%1\" ccfl=\"0\"/>");
    // One character more than is allowed, the smallest value that must be refused.
    const QString longValue(backend::MaxAttributeValueLength + 1, QLatin1Char('m'));
    // The blanks alone reach the bound for the whole text and the tags push it over. No attribute
    // is involved, so this can only meet the bound on the text and not the one on a value.
    const QString longText = QStringLiteral("<param > ") + QString(backend::MaxParamTextLength, QLatin1Char(' '))
        + QStringLiteral("</param>");
    const Case cases[] = {
        {"value past its bound", QStringLiteral("<param > ") + item.arg(longValue) + QStringLiteral("</param>"),
            "超过上限 4096"},
        {"text past its bound", longText, "超过上限"},
        {"NUL character", QStringLiteral("<param > ") + item.arg(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) + QStringLiteral("</param>"), "NUL"},
    };
    const QByteArray file = fileBytes(path());
    const QStringList before = tableText();
    for (const Case& c : cases) {
        const Answer answer = call(QStringLiteral("DataSperateImport"), c.param);
        EXPECT_LT(answer.status, 0) << c.name;
        // The message is cut to 200 characters for the test output only; the check looks at all of
        // it.
        EXPECT_TRUE(answer.error.contains(QString::fromUtf8(c.says))) << c.name << ": " << qPrintable(answer.error.left(200));
    }
    // A value of exactly the bound, counted in characters and not in UTF-8 bytes, is taken.
    const Answer atBound = call(QStringLiteral("DataSperateImport"),
        QStringLiteral("<param > ") + item.arg(QString(backend::MaxAttributeValueLength, QChar(0x4E2D))) + QStringLiteral("</param>"));
    // Checks only that the length is not what the call complains about; it may still fail for
    // another reason, and the tables must be unchanged either way. Each character here takes three
    // bytes in UTF-8, so with the bound of 4096 named above the value has 12288 bytes, and a count
    // in bytes would refuse it.
    EXPECT_FALSE(atBound.error.contains(QStringLiteral("超过上限"))) << qPrintable(atBound.error.left(200));
    EXPECT_EQ(tableText(), before);
    EXPECT_EQ(fileBytes(path()), file);
}

TEST_P(BackendErrorsTest, CallerWhoIsNotAUserOfTheDatabaseIsRefused)
{
    // The last argument is the calling user. Users 1, 2 and 3 get an answer to this same request,
    // so the refusal comes from the caller and not from the dictionary's name.
    const Answer answer = call(QStringLiteral("sys_Dictionary"), QStringLiteral("<param Name=\"用户账套\"/>"), 99);
    EXPECT_LT(answer.status, 0);
    EXPECT_TRUE(answer.error.contains(QStringLiteral("99"))) << qPrintable(answer.error);
}

BACKEND_SUITE(BackendErrorsTest);

} // namespace
