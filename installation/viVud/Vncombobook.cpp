// TvnComboBook loads its account sets from the host's dictionaries through the business-method
// gateway ("sys_Dictionary", answer fields code and name in dictionary order).

#include "host/Vncombobook.h"
#include "host/DllInterface.h"
#include "host/XmlParamWriter.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QStyle>

namespace {

struct Entry {
    QString code;
    QString name;
};

// The dictionary's entries, or the reason there are none.
QList<Entry> loadDictionary(const QString& dictionary, QString& error)
{
    QVariant result;
    const QString param = QStringLiteral("<param Name=\"%1\"/>").arg(XmlAttrValue(dictionary));
    // A negative return is a failure. The error text is filled in if the gateway left it empty,
    // because Reload recognises a failure by a non-empty error.
    if (BussinessMethod(QStringLiteral("sys_Dictionary"), param, result, error) < 0) {
        if (error.isEmpty())
            error = QStringLiteral("账套字典“%1”读取失败").arg(dictionary);
        return {};
    }
    ado::RecordsetPtr rows;
    XmlToRecordSet(result.toString(), rows);
    // A missing recordset and a missing field both end up as -1, so one check covers both.
    const int codeField = rows ? rows->fieldIndex(u"code") : -1;
    const int nameField = rows ? rows->fieldIndex(u"name") : -1;
    if (codeField < 0 || nameField < 0) {
        error = QStringLiteral("账套字典“%1”的结果无法读取").arg(dictionary);
        return {};
    }
    QList<Entry> entries;
    // Codes are trimmed because they serve as keys for duplicates and selection; names keep their
    // blanks.
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        entries.append({rows->value(codeField).toString().trimmed(), rows->value(nameField).toString()});
    return entries;
}

} // namespace

TvnComboBook::TvnComboBook(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    setFocusPolicy(Qt::StrongFocus);
    // While Reload empties and refills the list the index changes several times; m_loading keeps
    // those changes from being reported.
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            emit OnChange();
    });
}

void TvnComboBook::setBookType(const QString& bookType)
{
    m_bookType = bookType;
    Reload();
}

// Rebuilds the list from the book type, whose parts are joined by "+", and tries to keep the
// selected code. OnChange stays silent even if the selection ends up on another code.
void TvnComboBook::Reload()
{
    // Has to be read before clear(), which drops the selection.
    const QString previous = Code();
    QScopedValueRollback loading(m_loading, true);
    clear();
    m_loadError.clear();

    const QString common = QString::fromUtf8(CommonAccountSetName);
    QList<Entry> entries;
    QStringList errors;
    const QStringList parts = m_bookType.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    // A first pass puts the common set on top wherever it stands in the book type, so "X+"
    // followed by the common name still lists the common set before the entries of X.
    for (const QString& part : parts) {
        if (part.trimmed() == common)
            entries.prepend({QString::fromUtf8(CommonAccountSetCode), common});
    }
    for (const QString& part : parts) {
        const QString dictionary = part.trimmed();
        if (dictionary.isEmpty() || dictionary == common)
            continue;
        QString error;
        // A dictionary that fails adds its error but no entries, and the others are still loaded.
        entries += loadDictionary(dictionary, error);
        if (!error.isEmpty())
            errors.append(error);
    }
    m_loadError = errors.join(QLatin1Char('\n'));

    QSet<QString> offered;
    for (const Entry& entry : std::as_const(entries)) {
        // The first entry with a code wins, so on a clash the common set or the earlier dictionary
        // keeps its name. Entries without a code are left out.
        if (entry.code.isEmpty() || offered.contains(entry.code))
            continue;
        offered.insert(entry.code);
        addItem(entry.code + QLatin1Char(' ') + entry.name, entry.code);
    }
    // Falls back to the first entry if the former code is gone or there was none, and to no
    // selection if the list is empty.
    const int keep = previous.isEmpty() ? -1 : findData(previous);
    setCurrentIndex(keep >= 0 ? keep : (count() > 0 ? 0 : -1));
}

QString TvnComboBook::Code() const
{
    return currentIndex() >= 0 ? itemData(currentIndex()).toString() : QString();
}

QStringList TvnComboBook::Codes() const
{
    QStringList codes;
    for (int i = 0; i < count(); ++i)
        codes.append(itemData(i).toString());
    return codes;
}

// Returns false and leaves the selection alone if the code is not offered. A change of selection
// raises OnChange here, unlike in Reload.
bool TvnComboBook::SelectByCode(const QString& code)
{
    const int index = findData(code.trimmed());
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

void TvnComboBook::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    emit OnKeyDown(key, event->modifiers());
    // The key is tested after the signal has run: at 0 it counts as handled, and the combo box
    // does not see it.
    if (key == 0) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TvnComboBook::showPopup()
{
    if (m_dropDownAutoWidth) {
        int widest = 0;
        for (int i = 0; i < count(); ++i)
            widest = std::max(widest, view()->fontMetrics().horizontalAdvance(itemText(i)));
        // Room beside the text for the frame, the scroll bar and the focus margins, so that the
        // longest entry is not cut off.
        const int chrome = 2 * view()->frameWidth() + view()->verticalScrollBar()->sizeHint().width()
            + 4 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 16;
        // The list is never made narrower than the combo box itself.
        view()->setMinimumWidth(std::max(width(), widest + chrome));
    }
    QComboBox::showPopup();
}
