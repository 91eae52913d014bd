/*
 * Builds a modal find window in code and searches a grid's rows for a text. The window only
 * collects the text and the scope: its find button raises OnFind while Execute is still in the
 * modal loop, and the handler can read both from the sender. FindNextRow does the searching; it
 * tests rows by number, starting after the current one, so repeated calls step from match to
 * match.
 */
#include "framework/Base_ListFrameFind.h"

#include "framework/Base_ListFrameSpec.h"
#include "host/Vncomboboxvalue.h"
#include "platform/core/AsciiRules.h"
#include "platform/data/DataSet.h"
#include "platform/data/Values.h"
#include "platform/grid/DBGridEh.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <cmath>

namespace {

// n × unit ÷ 4 (or ÷ 8) to the nearest pixel, halves away from zero.
int scaled(int n, int unit, int divisor)
{
    // The division is done in double to keep the fraction: n = 50 and unit = 7 with divisor 4 give
    // 87.5, rounded to 88.
    return int(std::lround(double(n) * unit / divisor));
}

} // namespace

TvnFindDialog::TvnFindDialog(QObject* owner)
    : QObject(owner)
    , m_form(std::make_unique<QDialog>())
{
    QDialog& form = *m_form;
    if (const auto* widget = qobject_cast<const QWidget*>(owner))
        form.setFont(widget->window()->font());
    const QFontMetrics metrics(form.font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average letter width and the line height are the base units: dx counts quarters of the
    // width, dy eighths of the height. Letters 364 pixels wide together give x = 7, so dx(48) is
    // 84.
    const int x = metrics.horizontalAdvance(letters) / 52;
    const int y = metrics.height();
    auto dx = [x](int n) { return scaled(n, x, 4); };
    auto dy = [y](int n) { return scaled(n, y, 8); };

    form.setWindowTitle(QStringLiteral("查找"));
    form.setWindowModality(Qt::ApplicationModal);
    form.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* findLabel = new QLabel(QStringLiteral("查找内容"), &form);
    findLabel->move(dx(8), dy(12));
    findLabel->adjustSize();

    m_findEdit = new QLineEdit(&form);
    m_findEdit->setMaxLength(255);
    m_findEdit->setGeometry(dx(48), dy(12) - 4, dx(124), m_findEdit->sizeHint().height());

    auto* scopeLabel = new QLabel(QStringLiteral("查找范围"), &form);
    // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first pixel below it:
    // top 20 and height 22 give 41, and the label starts at 42 + 16 = 58.
    scopeLabel->move(dx(8), m_findEdit->geometry().bottom() + 1 + 16);
    scopeLabel->adjustSize();

    m_scopeList = new TvnComboBoxValue(&form);
    m_scopeList->SetStyle(TComboBoxStyle::csDropDownList);
    m_scopeList->setDropDownCount(24);
    m_scopeList->setGeometry(dx(48), m_findEdit->geometry().bottom() + 1 + 12, dx(124), m_scopeList->sizeHint().height());

    const int buttonTop = m_scopeList->geometry().bottom() + 1 + 15;
    m_findButton = new QPushButton(QStringLiteral("查找"), &form);
    m_findButton->setGeometry(dx(63), buttonTop, dx(50), dy(14));
    // Enter presses this button even while cancel has the focus, since cancel is not auto-default
    // and so does not take the default over.
    m_findButton->setDefault(true);
    m_findButton->setAutoDefault(false);
    m_cancelButton = new QPushButton(QStringLiteral("取消"), &form);
    m_cancelButton->setGeometry(dx(117), buttonTop, dx(50), dy(14));
    m_cancelButton->setAutoDefault(false);

    form.setFixedSize(dx(180), m_cancelButton->geometry().bottom() + 1 + 13);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        form.move(screen->availableGeometry().center() - form.rect().center());

    QWidget::setTabOrder(m_findEdit, m_scopeList);
    QWidget::setTabOrder(m_scopeList, m_findButton);
    QWidget::setTabOrder(m_findButton, m_cancelButton);
    m_findEdit->setFocus();

    connect(m_findButton, &QPushButton::clicked, this, [this] {
        if (OnFind)
            OnFind(this);
    });
    connect(m_cancelButton, &QPushButton::clicked, &form, &QDialog::reject);
}

// Defined here, where QDialog is a complete type, as the unique_ptr needs to delete the form; the
// form then deletes its child widgets.
TvnFindDialog::~TvnFindDialog() = default;

void TvnFindDialog::AddScope(const QString& title, const QString& value)
{
    m_scopeList->AddItemValue(title, value);
}

void TvnFindDialog::InsertAllScope()
{
    m_scopeList->InsertItemValue(0, QStringLiteral("<全部>"), QStringLiteral("All"));
}

QString TvnFindDialog::FindText() const
{
    return platform::trimmedBlanks(m_findEdit->text()).toString();
}

void TvnFindDialog::SetFindText(const QString& text)
{
    m_findEdit->setText(text);
    m_findEdit->selectAll();
}

QString TvnFindDialog::ScopeValue() const
{
    return m_scopeList->Value();
}

void TvnFindDialog::SetScopeValue(const QString& value)
{
    m_scopeList->setValue(value);
    // An unknown value also clears the find text, so a text that must stay is set after the scope,
    // not before. With an empty list the edit is left alone.
    if (m_scopeList->ItemIndex() < 0 && m_scopeList->count() > 0) {
        m_scopeList->setItemIndex(0);
        m_findEdit->clear();
    }
}

void TvnFindDialog::Execute()
{
    m_findEdit->setFocus();
    m_form->exec();
}

namespace framework_detail {

bool IsSearchableColumn(const grid::TColumnEh& column)
{
    return column.Visible() && !platform::asciiEqualNoCase(column.FieldName(), u"_Select")
        && !platform::asciiEqualNoCase(column.FieldName(), u"L_XGBZ");
}

bool FindNextRow(data::TDataSet* dataSet, const grid::TDBGridColumnsEh& columns, const QString& text, int columnIndex)
{
    // An empty text is contained in every string and would match the very next row.
    if (text.isEmpty() || !dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return false;
    struct SearchColumn {
        const grid::TColumnEh* column;
        const data::TField* numeric;
    };
    QList<SearchColumn> searched;
    auto add = [&](const grid::TColumnEh* column) {
        const data::TField* field = column->Field();
        // A numeric field is kept for a second test on its plain value: a cell shown as 1,234 does
        // not contain 1234.
        searched.append({column, field && field->IsNumeric() ? field : nullptr});
    };
    if (columnIndex < 0) {
        for (int i = 0; i < columns.Count(); ++i) {
            if (IsSearchableColumn(*columns.Items(i)))
                add(columns.Items(i));
        }
    } else if (const grid::TColumnEh* column = columns.Items(columnIndex)) {
        add(column);
    }
    auto matches = [&](int recNo) {
        for (const SearchColumn& s : searched) {
            if (s.column->DisplayTextAt(recNo).contains(text))
                return true;
            if (s.numeric) {
                const QVariant value = s.numeric->ValueAt(recNo);
                if (!value.isNull() && data::values::plainText(value).contains(text))
                    return true;
            }
        }
        return false;
    };
    // Rows are read by number: the current row moves once, to the row found.
    const int start = dataSet->RecNo();
    // The walk wraps and ends on reaching the current row, which is itself not tested: with 5 rows
    // and row 3 current it reads 4, 5, 1, 2. With a single row it reads none.
    int i = start + 1 > dataSet->RecordCount() ? 1 : start + 1;
    while (i != start) {
        if (matches(i)) {
            dataSet->SetRecNo(i);
            return true;
        }
        if (++i > dataSet->RecordCount())
            i = 1;
    }
    return false;
}

} // namespace framework_detail
