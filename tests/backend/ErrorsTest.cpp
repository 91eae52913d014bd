#include "BackendFixture.h"

namespace {

using BackendErrorsTest = BackendFixture;

TEST_P(BackendErrorsTest, BadCallsFailWithAMessageAndWriteNothing)
{
    struct Case {
        const char* method;
        const char* param;
        const char* says; // part of the message
    };
    const Case cases[] = {
        {"bank_DataSeperate_List", "<param FundID=\"1\" Ywrq=\"2024-03-15\"", "XML"},
        {"bank_DataSeperate_List", "", "XML"},
        {"bank_DataSeperate_List", "<param Ywrq=\"2024-03-15\" Type=\"1\"/>", "FundID"},
        {"bank_DataSeperate_List", "<param FundID=\"1 OR 1=1\" Ywrq=\"2024-03-15\" Type=\"1\"/>", "FundID"},
        {"bank_DataSeperate_List", "<param FundID=\"-1\" Ywrq=\"2024-03-15\" Type=\"1\"/>", "FundID"},
        {"bank_DataSeperate_List", "<param FundID=\"1\" Ywrq=\"2024/03/15\" Type=\"1\"/>", "Ywrq"},
        {"bank_DataSeperate_List", "<param FundID=\"1\" Ywrq=\"2024-02-30\" Type=\"1\"/>", "Ywrq"},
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
    };
    const QByteArray file = fileBytes(path());
    const QStringList before = tableText();
    for (const Case& c : cases) {
        const QString method = QString::fromUtf8(c.method);
        const Answer answer = call(method, QString::fromUtf8(c.param));
        EXPECT_LT(answer.status, 0) << c.method << " " << c.param;
        EXPECT_TRUE(answer.result.isNull()) << c.method << " " << c.param;
        EXPECT_TRUE(answer.error.contains(method)) << qPrintable(answer.error);
        EXPECT_TRUE(answer.error.contains(QString::fromUtf8(c.says))) << c.param << ": " << qPrintable(answer.error);
    }
    EXPECT_EQ(tableText(), before);
    EXPECT_EQ(fileBytes(path()), file);
}

TEST_P(BackendErrorsTest, CallerWhoIsNotAUserOfTheDatabaseIsRefused)
{
    const Answer answer = call(QStringLiteral("sys_Dictionary"), QStringLiteral("<param Name=\"用户账套\"/>"), 99);
    EXPECT_LT(answer.status, 0);
    EXPECT_TRUE(answer.error.contains(QStringLiteral("99"))) << qPrintable(answer.error);
}

BACKEND_SUITE(BackendErrorsTest);

} // namespace
