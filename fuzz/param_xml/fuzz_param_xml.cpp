// Arbitrary text as a business method's parameter: only MethodError may come out, a whole
// number that is taken reads back as it was written, and no value past its bound is taken.

#include "installation/backend/MethodError.h"
#include "installation/backend/ParamXml.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// ParamElement and ParamAttributes read attributes alike.
template <typename Element>
void readAttributes(const Element& element)
{
    for (const char* name : {"FundID", "Type", "sqbh", "tzlx", "ztbh", "ccfl"}) {
        try {
            const int value = element.requiredInt(name);
            check(QString::number(value) == *element.attribute(name));
        } catch (const backend::MethodError&) {
        }
    }
    for (const char* name : {"Ywrq", "rq"}) {
        try {
            check(element.requiredDate(name).isValid());
        } catch (const backend::MethodError&) {
        }
    }
    for (const char* name : {"mbb", "cjbm", "Param", "Name"}) {
        if (const std::optional<QString> value = element.attribute(name))
            check(value->size() <= backend::MaxAttributeValueLength && !value->contains(QChar(0)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        backend::checkOptionalParam(text);
    } catch (const backend::MethodError&) {
    }
    try {
        const backend::ParamElement param(text, size % 2 ? "param" : "Param");
        readAttributes(param);
    } catch (const backend::MethodError&) {
    }
    try {
        const backend::ParamElement param(text, "Param");
        for (const backend::ParamAttributes& item : param.children("Item"))
            readAttributes(item);
    } catch (const backend::MethodError&) {
    }
    return 0;
}
