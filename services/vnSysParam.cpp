/*
 * Reads a parameter from the host as XML and decrypts its text when the parameter is on the list
 * of encrypted ones. Read sends the request, takes the first field of the first row, then calls
 * LoadEncryptedList before EncryptionMethod, and DecryptParamValue picks the key for the method
 * found. The list in m_encrypted is the state kept between reads. The free functions at the end
 * work on one shared instance and so share its list.
 */
#include "services/vnSysParam.h"

#include "host/CodePage.h"
#include "host/DllInterface.h"
#include "host/Vniniutils.h"
#include "host/Vnwinutils.h"
#include "host/XmlParamWriter.h"
#include "services/vnPwd.h"

#include "platform/core/AsciiRules.h"

#include <QByteArray>

namespace {

const QString ExemptParam = QStringLiteral("QYGMSF");

// Name and default go through one two-argument arg call, so a "%3" inside the name is not taken
// for the place of the default. Both are escaped, as they stand inside XML attributes.
QString request(int fundId, const QString& name, const QString& defaultValue)
{
    return QStringLiteral("<Param FundID=\"%1\" Param=\"%2\" Default=\"%3\" Desc=\"\"/>")
        .arg(fundId)
        .arg(XmlAttrValue(platform::asciiUpper(name)), XmlAttrValue(defaultValue));
}

QString fieldText(const ado::RecordsetPtr& rows, int field)
{
    return rows->isNull(field) ? QString() : rows->value(field).toString();
}

// The 16 characters serve as key bytes as they are and are not decoded as hex digits. Lower case
// would be a different key, so it is refused.
bool isParamKey(const QByteArray& key)
{
    if (key.size() != 16)
        return false;
    for (const char c : key) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// Read at each use: the setting belongs to the installation and may change while the host runs.
std::optional<QByteArray> fixedParamKey()
{
    QString text;
    ReadIniValue(IniFilename(), QString::fromLatin1(ParamKeySection), QString::fromLatin1(ParamKeyName), text);
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray key = text.toLatin1();
    if (text.size() != key.size() || !isParamKey(key)) {
        qWarning("The setting [%s] %s of %s is not 16 characters 0-9 or A-F; encrypted parameters of method 2 are "
                 "handed out as stored.",
            ParamKeySection, ParamKeyName, qUtf8Printable(IniFilename()));
        return std::nullopt;
    }
    return key;
}

} // namespace

bool DecryptParamValue(const QString& stored, std::uint8_t method, QString& result)
{
    switch (method) {
    case 1:
        // The temporary byte array lives to the end of this statement, so the key pointer stays
        // valid during the call.
        return DecryptText(stored, result, QByteArray::number(CurrentUserID()).constData());
    case 2:
        if (const std::optional<QByteArray> key = fixedParamKey())
            return DecryptText(stored, result, key->constData());
        result = stored;
        return false;
    default:
        result = stored;
        return true;
    }
}

int TAccountSysParams::Read(int fundId, const QString& name, const QString& defaultValue, QString& value)
{
    // Set first, so that every path without a usable row hands out the default.
    value = defaultValue;
    QVariant result;
    QString error;
    const int status = BussinessMethod(QByteArrayLiteral("Get_Account_SysParam"),
        ToCodePage(request(fundId, name, defaultValue)), result, error);
    // A failed read returns here, before the decryption step: the default goes out exactly as it
    // was passed.
    if (status < 0) {
        if (!error.isEmpty())
            vnMsgBox(error, QStringLiteral("获取参数"), MB_ICONWARNING);
        return status;
    }
    ado::RecordsetPtr rows;
    XmlToRecordSet(result.toString(), rows);
    if (rows && rows->recordCount() > 0 && rows->fieldCount() > 0) {
        rows->moveFirst();
        // A row whose field is null gives an empty text, not the default.
        value = fieldText(rows, 0);
    }
    // The default too: a listed parameter's value is whatever the host would have stored.
    if (LoadEncryptedList(name)) {
        // Stored text and result are the same object here, which DecryptParamValue allows. Its
        // answer is not needed: on failure value keeps the stored text, and status reports the
        // host call alone.
        if (const std::optional<std::uint8_t> method = EncryptionMethod(name))
            DecryptParamValue(value, *method, value);
    }
    return status;
}

bool TAccountSysParams::LoadEncryptedList(const QString& name)
{
    if (name == ExemptParam)
        return false;
    if (m_encrypted)
        return true;
    // The list counts as loaded before the host is asked. A failure below is therefore shown once,
    // and later reads neither ask again nor repeat the message.
    m_encrypted.emplace();
    QVariant result;
    QString error;
    if (BussinessMethod(QByteArrayLiteral("Get_SysParam_Encrypt"), QByteArray(), result, error) < 0) {
        vnMsgBox(error, QString(), MB_OK);
        return true;
    }
    ado::RecordsetPtr rows;
    XmlToRecordSet(result.toString(), rows);
    if (!rows || rows->recordCount() <= 0)
        return true;
    const int code = rows->fieldIndex(u"VC_CSDM");
    const int method = rows->fieldIndex(u"L_JMFS");
    if (code < 0 || method < 0) {
        vnMsgBox(QStringLiteral("加密参数列表缺少字段 VC_CSDM 或 L_JMFS，参数值将按存储值使用"), QString(), MB_OK);
        return true;
    }
    // Each row becomes one line, such as "ABC=2" for code ABC with method 2; EncryptionMethod
    // splits it again at the first '='.
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        m_encrypted->append(fieldText(rows, code) + QLatin1Char('=') + fieldText(rows, method));
    return true;
}

std::optional<std::uint8_t> TAccountSysParams::EncryptionMethod(const QString& name) const
{
    if (!m_encrypted)
        return std::nullopt;
    for (const QString& line : *m_encrypted) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (QStringView(line).left(equals).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const int method = line.mid(equals + 1).toInt(&ok);
        // A method that is no number becomes 0, which DecryptParamValue hands out as stored. The
        // cast keeps the low 8 bits, so 258 counts as method 2.
        return std::uint8_t(ok ? method : 0);
    }
    return std::nullopt;
}

TAccountSysParams& AccountSysParams()
{
    static TAccountSysParams params;
    return params;
}

// Drops the status, so the caller cannot tell a default from a host value; ReadAccountSysParam
// returns it.
QString GetAccountSysParam(int fundId, const QString& name, const QString& defaultValue)
{
    QString value;
    AccountSysParams().Read(fundId, name, defaultValue, value);
    return value;
}

int ReadAccountSysParam(int fundId, const QString& name, const QString& defaultValue, QString& value)
{
    return AccountSysParams().Read(fundId, name, defaultValue, value);
}

bool LoadEncryptedParamList(const QString& name)
{
    return AccountSysParams().LoadEncryptedList(name);
}
