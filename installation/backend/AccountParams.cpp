/*
 * Answers two parameter queries with rowset XML: the value of one parameter for one account set,
 * and the list of encrypted parameters. Both read through a Statement and hand each row to a
 * RowsetXmlWriter.
 */
#include "installation/backend/BusinessMethods.h"

#include "installation/backend/MethodError.h"
#include "installation/backend/ParamXml.h"
#include "installation/backend/RowsetFields.h"

#include "platform/ado/RowsetXml.h"
#include "platform/core/AsciiRules.h"

namespace backend {

QByteArray accountSysParam(const MethodCall& call)
{
    const ParamElement param(call.param, "Param");
    const int fundId = param.requiredInt("FundID");
    // Parameter codes are stored upper-case; callers upper-case ASCII letters only.
    const QString code = platform::asciiUpper(param.required("Param"));
    if (code.isEmpty())
        throw MethodError(QStringLiteral("参数 Param 不能为空"));
    // Three sources in rising priority: an empty string, the caller's Default, then the stored
    // value. One row is written in every case, so the caller need not handle an empty rowset.
    QString value = param.attribute("Default").value_or(QString());

    Statement query(call.db, "SELECT vc_csz FROM account_param WHERE l_ztbh = ?1 AND vc_csdm = ?2");
    query.bind(1, fundId).bind(2, code);
    if (query.step())
        value = query.text(0);

    ado::RowsetXmlWriter writer({rowset::text("VC_CSZ", 255, false)});
    writer.beginRow();
    writer.setValue(0, value);
    writer.endRow();
    return writer.finish();
}

QByteArray encryptedParams(const MethodCall& call)
{
    checkOptionalParam(call.param);
    // The code breaks ties in l_order, which keeps the row order stable.
    Statement query(call.db, "SELECT vc_csdm, l_jmfs FROM sys_param_encrypt ORDER BY l_order, vc_csdm");
    ado::RowsetXmlWriter writer({rowset::text("VC_CSDM", 60, false), rowset::integer("L_JMFS", false)});
    while (query.step()) {
        writer.beginRow();
        writer.setValue(0, query.text(0));
        writer.setValue(1, query.int32(1));
        writer.endRow();
    }
    return writer.finish();
}

} // namespace backend
