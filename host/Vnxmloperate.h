#pragma once
// TXMLOperator: a parsed XML document whose elements the module reads and changes by path.
//
// A path names elements below the document element, separated by "/" ("Item", "Items/Item");
// the empty path is the document element. Every step but the last takes the first element of
// that name; the last takes the element at `index` (0-based) among its siblings of that name.

#include "host/HostExport.h"
#include "platform/core/MessageError.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

// A text that is not well-formed XML, or a path or arguments that cannot be used.
class RADIREV_EXPORT EXmlOperatorError : public platform::MessageError {
public:
    using MessageError::MessageError;
};

class RADIREV_EXPORT TXMLOperator {
public:
    // Throws EXmlOperatorError naming the problem and its offset when the text does not parse.
    explicit TXMLOperator(const QString& xml);
    ~TXMLOperator();
    TXMLOperator(const TXMLOperator&) = delete;
    TXMLOperator& operator=(const TXMLOperator&) = delete;

    // Sets the attributes (values: texts or integers, null is the empty text) in the order given;
    // new attributes are appended in that order, existing ones keep their place. A non-empty
    // `text` replaces the element's text. Missing elements along the path are created; the last
    // one only when `index` is the number of its existing siblings of that name (append).
    void SetElement(const QString& path, const QStringList& names, const QVariantList& values,
        const QString& text = QString(), int index = 0);

    // The attribute's text as a QString variant; a null QVariant when the element or the
    // attribute does not exist.
    QVariant GetElementAttr(const QString& path, const QString& name, int index = 0) const;

    // The whole document after changes, without XML declaration and without added formatting.
    QString XML() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
