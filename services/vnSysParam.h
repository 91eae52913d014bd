#pragma once
// Account system parameters: named settings that the host keeps per account set, read through
// "Get_Account_SysParam". The host names the parameters it stores encrypted, each with its
// method, through "Get_SysParam_Encrypt"; that list is loaded once, at the first read that
// needs it, and the values of listed parameters are decrypted before they are handed out.
// Parameter values themselves are never cached: every read asks the host.
//
// Method 1 decrypts with the current user's ID in decimal, method 2 with the fixed parameter
// key, any other method hands the value out as stored (only the low 8 bits of a method count).
// The fixed key is a deployment setting of the host installation: section "SysParam", key
// "ParamKey" of the host's settings file, 16 characters 0-9 or A-F, the key text with which the
// host encrypted the values. Without it method-2 values are handed out as stored; a setting of
// another form is ignored the same way, with a warning that does not repeat it. The key is
// never logged or shown.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

inline constexpr const char* ParamKeySection = "SysParam";
inline constexpr const char* ParamKeyName = "ParamKey";

// Decrypts a stored value by its method. True when the decryption ran, or when the method needs
// none (result is then the stored value); false otherwise, with result the stored value.
bool DecryptParamValue(const QString& stored, std::uint8_t method, QString& result);

// The parameter reads with their list of encrypted parameters. One instance serves the process
// (AccountSysParams()); another instance starts with a list of its own that is not loaded yet.
class TAccountSysParams {
public:
    // value := the host's value, or the default when the host has none or fails; decrypted when
    // listed. Returns the status of "Get_Account_SysParam" (below zero on failure, the host's
    // text then shown with the caption "获取参数" when there is one).
    int Read(int fundId, const QString& name, const QString& defaultValue, QString& value);

    // False for the exempt parameter "QYGMSF" (exact case), which never loads the list; true
    // otherwise, after loading the list once. A failed load is shown and leaves the list empty
    // for good.
    bool LoadEncryptedList(const QString& name);

    // The method of a listed parameter (names compared with letter case ignored, the first
    // line counts); nullopt when the list is not loaded or does not name it.
    std::optional<std::uint8_t> EncryptionMethod(const QString& name) const;

private:
    std::optional<QStringList> m_encrypted; // "code=method" lines; absent until loaded
};

// The process-wide instance, created at first use.
TAccountSysParams& AccountSysParams();

// The operations of the process-wide instance.
QString GetAccountSysParam(int fundId, const QString& name, const QString& defaultValue);
int ReadAccountSysParam(int fundId, const QString& name, const QString& defaultValue, QString& value);
bool LoadEncryptedParamList(const QString& name);
