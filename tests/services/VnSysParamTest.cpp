// Account parameters read through the gateway from the real backend on a temporary database,
// as the host application registers it; a thin wrapper counts and records the calls.

#include "services/vnSysParam.h"

#include "Sm4TestCipher.h"

#include "host/CodePage.h"
#include "host/Vniniutils.h"
#include "host/Vnwinutils.h"
#include "installation/radiRev/BusinessBackend.h"

#include "platform/ado/RowsetXml.h"
#include "tests/support/GatewaySession.h"
#include "tests/support/FieldDefs.h"
#include "tests/support/TemporaryHostDatabase.h"

#include <QFile>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A call is settled in a fixed order: a silent failure first, then a canned answer, then the real
// backend. The wrapper keeps a reference to the real backend, which therefore has to outlive it.
class CountingBackend final : public radiRev::BusinessBackend {
public:
    explicit CountingBackend(radiRev::BusinessBackend& real)
        : m_real(real)
    {
    }

    int call(int userId, const QString& method, const QString& param, QVariant& result, QString& error) override
    {
        // Recording comes before any early return, so failed and canned calls count as well.
        m_params[method].append(param);
        // Neither result nor error is touched here, which is what makes the failure silent.
        if (m_silentFailures.contains(method))
            return -1;
        if (m_answers.contains(method)) {
            result = m_answers.value(method);
            return 0;
        }
        return m_real.call(userId, method, param, result, error);
    }
    int formGrant(int userId, const QString& formName) override { return m_real.formGrant(userId, formName); }

    // QMap::value gives an empty list for a method that was not called, so the count is 0 and no
    // entry is created.
    int count(const QString& method) const { return int(m_params.value(method).size()); }
    QStringList params(const QString& method) const { return m_params.value(method); }

    // Shapes the real backend never gives: a failure without a text, answers of other forms.
    void failSilently(const QString& method) { m_silentFailures.insert(method); }
    void answer(const QString& method, const QByteArray& xml) { m_answers.insert(method, QString::fromUtf8(xml)); }

private:
    radiRev::BusinessBackend& m_real;
    QMap<QString, QStringList> m_params;
    QSet<QString> m_silentFailures;
    QMap<QString, QString> m_answers;
};

const QString AccountParam = QStringLiteral("Get_Account_SysParam");
const QString EncryptList = QStringLiteral("Get_SysParam_Encrypt");
const QByteArray FixedKey = "0123456789ABCDEF";

// What the host stores for an encrypted parameter.
QString Stored(const QString& plain, const QByteArray& keyText)
{
    // The key text is cut or zero-filled to 16 bytes. With "1", the id of the session's user as
    // text, the key is that character and 15 zero bytes.
    const QByteArray key = keyText.left(16) + QByteArray(16 - qMin<qsizetype>(16, keyText.size()), '\0');
    return QString::fromLatin1(Sm4EncryptEcb(ZeroFilled(ToCodePage(plain)), key).toBase64());
}

// Builds the exact request text the backend should receive, for comparison character by character.
// Nothing is escaped here, so a caller expecting a quote in the name has to pass it as &quot;.
QString Request(int fundId, const QString& name, const QString& fallback)
{
    // The two-argument arg() fills both places in one pass, so a name that itself contains "%3"
    // would not be overwritten by the fallback.
    return QStringLiteral("<Param FundID=\"%1\" Param=\"%2\" Default=\"%3\" Desc=\"\"/>").arg(fundId).arg(name, fallback);
}

class SysParamTest : public ::testing::Test {
protected:
    void setParam(int fundId, const QString& code, const QString& value)
    {
        backend::Statement insert(m_host.db(), "INSERT OR REPLACE INTO account_param (l_ztbh, vc_csdm, vc_csz) VALUES (?1, ?2, ?3)");
        insert.bind(1, fundId).bind(2, code).bind(3, value).run();
    }
    void listEncrypted(const QString& code, int method)
    {
        // The order number comes from the rows present before the insert: with 4 rows listed, the
        // new one gets 14.
        backend::Statement insert(m_host.db(),
            "INSERT OR REPLACE INTO sys_param_encrypt (vc_csdm, l_jmfs, l_order) "
            "VALUES (?1, ?2, (SELECT count(*) + 10 FROM sys_param_encrypt))");
        insert.bind(1, code).bind(2, method).run();
    }
    // Returns the value and, when asked, hands the status out through the pointer. The value
    // starts as "preset", so a Read that wrote nothing would show up instead of passing for an
    // empty parameter.
    QString read(TAccountSysParams& params, int fundId, const QString& name, const QString& fallback, int* status = nullptr)
    {
        QString value = QStringLiteral("preset");
        const int result = params.Read(fundId, name, fallback, value);
        if (status)
            *status = result;
        return value;
    }

    // Declaration order matters: the wrapper needs the host's backend, and the session needs the
    // wrapper. Destruction runs in reverse, so the session ends before the backend it was given.
    TemporaryHostDatabase m_host;
    std::unique_ptr<CountingBackend> m_backend = std::make_unique<CountingBackend>(m_host.backend());
    GatewaySession m_session{*m_backend, 1, QStringLiteral("zhangwei")};
    vnMsgBoxRecorder m_boxes;
};

// The only test that uses the process-wide list, so it holds in a process of its own and in
// one shared with the other tests.
TEST_F(SysParamTest, ProcessWideReadsAskTheHostEachTimeAndLoadTheListOnce)
{
    EXPECT_EQ(GetAccountSysParam(5, QStringLiteral("JYQS_SFHSTZLX"), QStringLiteral("2")), QStringLiteral("2"));
    EXPECT_EQ(GetAccountSysParam(1, QStringLiteral("jyqs_sfhstzlx"), QStringLiteral("2")), QStringLiteral("1"));
    QString value;
    EXPECT_GE(ReadAccountSysParam(2, QStringLiteral("JYQS_SFHSTZLX"), QStringLiteral("9"), value), 0);
    EXPECT_EQ(value, QStringLiteral("2"));
    // The exempt name answers false even though the reads above have already loaded the list,
    // while an unlisted name such as "ANY" answers true.
    EXPECT_FALSE(LoadEncryptedParamList(QStringLiteral("QYGMSF")));
    EXPECT_TRUE(LoadEncryptedParamList(QStringLiteral("ANY")));

    // Three reads leave three requests, so values are not cached. The second name was written in
    // lower case and still arrives in upper case.
    EXPECT_EQ(m_backend->params(AccountParam),
        (QStringList{Request(5, "JYQS_SFHSTZLX", "2"), Request(1, "JYQS_SFHSTZLX", "2"), Request(2, "JYQS_SFHSTZLX", "9")}));
    EXPECT_EQ(m_backend->count(EncryptList), 1);
    // The list is requested with an empty parameter, so the expectation is a list holding one
    // empty string, not an empty list.
    EXPECT_EQ(m_backend->params(EncryptList), QStringList{QString()});
    EXPECT_TRUE(m_boxes.boxes().isEmpty());
}

TEST_F(SysParamTest, RequestUpperCasesAsciiLettersOfTheNameOnly)
{
    struct Case {
        QString name;
        QString fallback;
        QString sent;
    };
    // Full Unicode upper-casing would turn "ä" into "Ä", which the third case rules out. The
    // fallback keeps its case, as "x_Y1" shows, but is escaped for XML like the name.
    const Case cases[] = {
        {"jyqs_sfhstzlx", "2", Request(1, "JYQS_SFHSTZLX", "2")},
        {"Abc_9z", "x_Y1", Request(1, "ABC_9Z", "x_Y1")},
        {QStringLiteral("参数_ä_q"), "", Request(1, QStringLiteral("参数_ä_Q"), "")},
        {"a\"b<c&d", "1' or '1", Request(1, "A&quot;B&lt;C&amp;D", "1&apos; or &apos;1")},
    };
    TAccountSysParams params;
    for (const Case& c : cases) {
        read(params, 1, c.name, c.fallback);
        EXPECT_EQ(m_backend->params(AccountParam).last(), c.sent);
    }
}

// Covers how the listed method selects the treatment: 0 and 3 return the value as stored, and 1
// decrypts with the user's id as key. 257 is 0x101, whose low byte is 1, so it acts as method 1. A
// parameter that is not listed also comes back as stored.
TEST_F(SysParamTest, ListedValuesAreDecryptedByTheirMethod)
{
    struct Case {
        const char* code;
        std::optional<int> method; // nullopt: not listed
        QString stored; // null: the host has no value
        QString fallback;
        QString expected;
        const char* readAs = nullptr; // the name the caller writes, when not the code
    };
    // Both values really are encrypted under the current user's key, so decrypting them by mistake
    // would yield readable text and fail the comparison.
    const QString m3 = Stored("three", "1");
    const QString unlisted = Stored("unlisted", "1");
    const std::vector<Case> cases = {
        {"P_M0", 0, "plain0", "", "plain0"},
        {"P_M1", 1, Stored(QStringLiteral("用户一的值"), "1"), "", QStringLiteral("用户一的值")},
        {"P_M1_LOWER", 1, Stored("by name", "1"), "", "by name", "p_m1_lower"},
        {"P_M257", 257, Stored("low bits", "1"), "", "low bits"},
        {"P_M3", 3, m3, "", m3},
        {"P_UNLISTED", std::nullopt, unlisted, "", unlisted},
        {"P_ABSENT", 1, QString(), Stored("from the default", "1"), "from the default"},
        {"P_ABSENT_PLAIN", 0, QString(), "kept", "kept"},
    };
    // All parameters are listed before the first read, because the reader loads the list once and
    // would not see entries added later.
    for (const Case& c : cases) {
        if (c.method)
            listEncrypted(QString::fromLatin1(c.code), *c.method);
        if (!c.stored.isNull())
            setParam(1, QString::fromLatin1(c.code), c.stored);
    }
    TAccountSysParams params;
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.readAs ? c.readAs : c.code);
        EXPECT_EQ(read(params, 1, name, c.fallback), c.expected) << c.code;
    }
    EXPECT_EQ(m_backend->count(EncryptList), 1);

    // Method 1's key is whoever is logged on.
    setParam(1, QStringLiteral("P_M1"), Stored("for user 3", "3"));
    // The value was encrypted for user 3 while user 1 is still logged on, so the first read must
    // not give the text. After the switch the same reader gives it, so the key is taken at each
    // read and not kept with the list.
    EXPECT_NE(read(params, 1, QStringLiteral("P_M1"), QString()), QStringLiteral("for user 3"));
    radiRev::SetCurrentUser(3, QStringLiteral("wangfang"));
    EXPECT_EQ(read(params, 1, QStringLiteral("P_M1"), QString()), QStringLiteral("for user 3"));
    EXPECT_TRUE(m_boxes.boxes().isEmpty());
}

// The parameter is listed with method 1 and holds an encrypted value, so returning it unchanged
// can only come from the exemption. The list count of 0 shows that the exemption is decided before
// the list is needed.
TEST_F(SysParamTest, ExemptParameterIsExactlyQYGMSFAndDoesNotLoadTheList)
{
    const QString stored = Stored("yes", "1");
    setParam(1, QStringLiteral("QYGMSF"), stored);
    listEncrypted(QStringLiteral("QYGMSF"), 1);
    TAccountSysParams params;

    EXPECT_EQ(read(params, 1, QStringLiteral("QYGMSF"), QStringLiteral("0")), stored);
    EXPECT_EQ(m_backend->count(EncryptList), 0);
    EXPECT_EQ(params.EncryptionMethod(QStringLiteral("QYGMSF")), std::nullopt);

    // The exemption compares the name as the caller wrote it. The lower-case form misses it, yet
    // is sent in upper case, so it finds the same row and its value is decrypted.
    EXPECT_EQ(read(params, 1, QStringLiteral("qygmsf"), QStringLiteral("0")), QStringLiteral("yes"));
    EXPECT_EQ(m_backend->count(EncryptList), 1);
    // Listed or not, the exact name is never decrypted.
    EXPECT_EQ(read(params, 1, QStringLiteral("QYGMSF"), QStringLiteral("0")), stored);
    EXPECT_EQ(m_backend->count(EncryptList), 1);
}

// Restores the host's settings file as it was before the test.
class SettingsFileGuard {
public:
    // Saves the raw bytes and whether the file existed, because a missing file and an empty one
    // both leave m_before empty. The local QFile closes on return, so the file is free for later
    // writes.
    SettingsFileGuard()
        : m_path(IniFilename())
    {
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly))
            m_before = file.readAll();
        m_existed = file.exists();
    }
    ~SettingsFileGuard()
    {
        // The test's file is removed first and rewritten only if there was one before, so a file
        // created by the test does not stay behind.
        QFile::remove(m_path);
        QFile file(m_path);
        if (m_existed && file.open(QIODevice::WriteOnly))
            file.write(m_before);
    }
    // A copy would restore the file when it was destroyed, possibly in the middle of a test, so
    // copying is ruled out.
    SettingsFileGuard(const SettingsFileGuard&) = delete;
    SettingsFileGuard& operator=(const SettingsFileGuard&) = delete;

    void removeFile() { QFile::remove(m_path); }
    void setKey(const QString& key) { WriteIniValue(m_path, ParamKeySection, ParamKeyName, key); }

private:
    QString m_path;
    QByteArray m_before;
    bool m_existed = false;
};

// Qt's message handler is a plain function pointer and cannot capture a local list, so the
// messages are gathered in this global one.
QStringList g_log;

void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_log.append(message);
}

TEST_F(SysParamTest, MethodTwoDecryptsWithTheInstallationsKeySettingOnly)
{
    // The value is encrypted with the fixed key and not with the user's id, so method 2 must take
    // its key from the settings file to read it.
    const QString stored = Stored(QStringLiteral("接口密码"), FixedKey);
    setParam(1, QStringLiteral("JYQS_JKMM"), stored); // listed with method 2 by the demo
    SettingsFileGuard settings;
    TAccountSysParams params;
    g_log.clear();
    // The handler applies to the whole process, so the previous one is kept and put back after the
    // loop. The loop uses EXPECT checks, which do not leave the function when they fail.
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);

    struct Case {
        const char* name;
        std::optional<QString> key; // nullopt: no settings file
        QString expected;
        bool warns;
    };
    // A key is accepted only with exactly 16 characters from 0-9 and A-F. A missing or empty key
    // is quietly treated as not set up, while a malformed one leaves a warning; in both situations
    // the value comes back as stored.
    const Case cases[] = {
        {"no settings file", std::nullopt, stored, false},
        {"the key", QString::fromLatin1(FixedKey), QStringLiteral("接口密码"), false},
        {"empty key", QString(), stored, false},
        {"lower-case letters", QStringLiteral("0123456789abcdef"), stored, true},
        {"fifteen characters", QStringLiteral("0123456789ABCDE"), stored, true},
        {"seventeen characters", QStringLiteral("0123456789ABCDEF0"), stored, true},
        {"not hexadecimal", QStringLiteral("0123456789ABCDEG"), stored, true},
    };
    for (const Case& c : cases) {
        // The same reader serves every case while the file changes beneath it, so the key has to
        // be looked up anew for each decryption.
        if (c.key)
            settings.setKey(*c.key);
        else
            settings.removeFile();
        // Cleared after the settings are written, so messages from that step are not taken for
        // warnings of the read.
        g_log.clear();
        EXPECT_EQ(read(params, 1, QStringLiteral("JYQS_JKMM"), QString()), c.expected) << c.name;
        QString direct;
        // The direct call must agree with the read: it returns true exactly when the value was
        // decrypted, and otherwise hands back the stored text.
        EXPECT_EQ(DecryptParamValue(stored, 2, direct), c.expected != stored) << c.name;
        EXPECT_EQ(direct, c.expected) << c.name;
        EXPECT_EQ(!g_log.isEmpty(), c.warns) << c.name << ": " << qPrintable(g_log.join('\n'));
        for (const QString& line : g_log) {
            // A warning has to name the setting so that it can be found, but must not reveal the
            // rejected key.
            EXPECT_TRUE(line.contains(QStringLiteral("ParamKey"))) << qPrintable(line);
            if (c.key) {
                EXPECT_FALSE(line.contains(*c.key)) << c.name << " shows the key";
            }
        }
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(m_boxes.boxes().isEmpty());
}

// Each block uses a fresh reader, so its list starts unloaded, and clears any boxes it raised so
// that the next block's counts start from none.
TEST_F(SysParamTest, HostFailuresShowTheirTextAndLeaveTheDefault)
{
    listEncrypted(QStringLiteral("P_M1"), 1);
    const QString stored = Stored("secret", "1");
    setParam(1, QStringLiteral("P_M1"), stored);

    {
        // An empty name is refused by the host with a text.
        TAccountSysParams params;
        int status = 0;
        EXPECT_EQ(read(params, 1, QString(), QStringLiteral("dflt"), &status), QStringLiteral("dflt"));
        EXPECT_LT(status, 0);
        ASSERT_EQ(m_boxes.boxes().size(), 1);
        EXPECT_TRUE(m_boxes.boxes()[0].text.contains(QStringLiteral("Param"))) << qPrintable(m_boxes.boxes()[0].text);
        EXPECT_EQ(m_boxes.boxes()[0].caption, QStringLiteral("获取参数"));
        EXPECT_EQ(m_boxes.boxes()[0].flags, 48);
        // The value is requested before the list, so a failed value request ends the read without
        // asking for the list.
        EXPECT_EQ(m_backend->count(EncryptList), 0);
        m_boxes.clear();
    }
    {
        CountingBackend silent(m_host.backend());
        silent.failSilently(AccountParam);
        // Registration takes an address, so the fixture's backend is registered again before this
        // local one goes out of scope.
        radiRev::RegisterBusinessBackend(&silent);
        TAccountSysParams params;
        int status = 0;
        EXPECT_EQ(read(params, 1, QStringLiteral("P_M1"), QStringLiteral("dflt"), &status), QStringLiteral("dflt"));
        EXPECT_LT(status, 0);
        // Without an error text a failed value request shows no box; the negative status is the
        // caller's only sign of it.
        EXPECT_TRUE(m_boxes.boxes().isEmpty());
        EXPECT_EQ(silent.count(EncryptList), 0);
        radiRev::RegisterBusinessBackend(m_backend.get());
    }
    {
        CountingBackend silent(m_host.backend());
        silent.failSilently(EncryptList);
        radiRev::RegisterBusinessBackend(&silent);
        TAccountSysParams params;
        EXPECT_EQ(read(params, 1, QStringLiteral("P_M1"), QString()), stored);
        // A silent failure of the list differs from one of the value: a box does appear, with
        // empty text and caption, and the encrypted value is returned as stored.
        ASSERT_EQ(m_boxes.boxes().size(), 1);
        EXPECT_EQ(m_boxes.boxes()[0].text, QString());
        EXPECT_EQ(m_boxes.boxes()[0].caption, QString());
        EXPECT_EQ(m_boxes.boxes()[0].flags, 0);
        radiRev::RegisterBusinessBackend(m_backend.get());
        m_boxes.clear();
    }
    {
        // The host cannot read its list: shown once, never asked again, values as stored.
        m_host.db().exec("DROP TABLE sys_param_encrypt");
        TAccountSysParams params;
        EXPECT_EQ(read(params, 1, QStringLiteral("P_M1"), QString()), stored);
        EXPECT_EQ(read(params, 1, QStringLiteral("P_M1"), QString()), stored);
        ASSERT_EQ(m_boxes.boxes().size(), 1);
        EXPECT_TRUE(m_boxes.boxes()[0].text.contains(EncryptList)) << qPrintable(m_boxes.boxes()[0].text);
        EXPECT_EQ(m_boxes.boxes()[0].caption, QString());
        EXPECT_EQ(m_boxes.boxes()[0].flags, 0);
        // The earlier blocks sent their list requests to their own backends or made none, so this
        // single request belongs to the two reads above: the first fails and the second does not
        // try again.
        EXPECT_EQ(m_backend->count(EncryptList), 1);
    }
}

// Builds an answer in the backend's rowset form. Cells match fields by position, and an empty list
// of rows gives a rowset that has fields but no data, which is how the tests express "no row".
QByteArray Rowset(std::vector<ado::FieldDef> fields, const std::vector<QVariantList>& rows)
{
    ado::RowsetXmlWriter writer(std::move(fields));
    for (const QVariantList& row : rows) {
        writer.beginRow();
        for (int i = 0; i < row.size(); ++i)
            writer.setValue(i, row[i]);
        writer.endRow();
    }
    return writer.finish();
}

ado::FieldDef TextField(const char* name)
{
    return testfields::field(name, ado::adVarWChar);
}

TEST_F(SysParamTest, AnswersOfOtherShapes)
{
    const QString stored = Stored("secret", "1");
    struct Case {
        const char* name;
        QByteArray accountAnswer; // empty: the real backend's
        QByteArray listAnswer;
        QString expected;
        bool warns;
    };
    // "P_DUP" appears twice, differing in case, with method 0 first and 1 second. If the later
    // line won, the value would decrypt to "secret", so getting the stored text back shows that
    // the first one counts.
    const QByteArray textList = Rowset({TextField("VC_CSDM"), TextField("L_JMFS")},
        {{"P_TEXT", "abc"}, {"P_DUP", "0"}, {"p_dup", "1"}});
    // No row and a null value are different: without a row the caller's default stays, while a
    // null in a row gives an empty value. For the list, only a readable rowset that lacks the
    // expected fields raises a box.
    const std::vector<Case> cases = {
        {"method that is no number", {}, textList, stored, false},
        {"first of two lines counts", {}, textList, stored, false},
        {"list without its fields", {}, Rowset({TextField("CODE")}, {{"P_TEXT"}}), stored, true},
        {"list that is no rowset", {}, "not xml", stored, false},
        {"answer without rows", Rowset({TextField("VC_CSZ")}, {}), textList, "dflt", false},
        {"null value", Rowset({TextField("VC_CSZ")}, {{QVariant()}}), textList, "", false},
        {"answer that is no rowset", "<oops", textList, "dflt", false},
    };
    // Runs parallel to cases by index, so a new case needs a code at the same position. The last
    // three use a code that textList does not contain, so their results pass through undecrypted.
    const char* codes[] = {"P_TEXT", "P_DUP", "P_TEXT", "P_TEXT", "P_M3", "P_M3", "P_M3"};
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        setParam(1, QString::fromLatin1(codes[i]), stored);
        CountingBackend shaped(m_host.backend());
        shaped.answer(EncryptList, c.listAnswer);
        // Without a canned account answer the call falls through to the real backend, which finds
        // the value set just above.
        if (!c.accountAnswer.isEmpty())
            shaped.answer(AccountParam, c.accountAnswer);
        radiRev::RegisterBusinessBackend(&shaped);
        TAccountSysParams params;
        EXPECT_EQ(read(params, 1, QString::fromLatin1(codes[i]), QStringLiteral("dflt")), c.expected) << c.name;
        EXPECT_EQ(m_boxes.boxes().size(), c.warns ? 1 : 0) << c.name;
        m_boxes.clear();
        radiRev::RegisterBusinessBackend(m_backend.get());
    }

    // A host that answers no row for a listed parameter: its default is decrypted as a value.
    CountingBackend noRows(m_host.backend());
    // The canned answer has no row, so the real backend's own handling of defaults plays no part:
    // the reader itself must keep the default and then decrypt it by the listed method.
    noRows.answer(AccountParam, Rowset({TextField("VC_CSZ")}, {}));
    noRows.answer(EncryptList, Rowset({TextField("VC_CSDM"), TextField("L_JMFS")}, {{"P_NONE", "1"}}));
    radiRev::RegisterBusinessBackend(&noRows);
    TAccountSysParams params;
    EXPECT_EQ(read(params, 1, QStringLiteral("P_NONE"), Stored("from the default", "1")), QStringLiteral("from the default"));
    radiRev::RegisterBusinessBackend(m_backend.get());
}

} // namespace
