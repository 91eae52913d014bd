// Column specifications and key field lists, through the frame's grid columns.

#include "ColumnContents.h"
#include "ListFrameFixture.h"

#include <QHeaderView>
#include <QRegularExpression>

#include <functional>

namespace frametest {
namespace {

// A snapshot of the column settings that a specification may touch. Comparing whole snapshots also
// catches a setting that changed although the specification didn't name it.
struct Settings {
    int width = 0;
    QString title;
    Qt::Alignment titleAlignment;
    Qt::Alignment alignment;
    bool wordWrap = false;
    bool checkboxes = false;
    bool autoFit = false;
    int index = 0;
    friend bool operator==(const Settings&, const Settings&) = default;
    // Lets GoogleTest print both snapshots readably when they differ.
    friend std::ostream& operator<<(std::ostream& out, const Settings& s)
    {
        return out << "width " << s.width << ", title '" << s.title.toStdString() << "', title align " << int(s.titleAlignment)
                   << ", align " << int(s.alignment) << ", wrap " << s.wordWrap << ", boxes " << s.checkboxes << ", auto "
                   << s.autoFit << ", index " << s.index;
    }
};

// The values are listed in the order of the struct's members. Several neighbours share a type,
// such as the two alignments and the three flags, so a swapped pair would still compile and
// compare the wrong settings.
Settings settingsOf(grid::TColumnEh& column)
{
    return {column.Width(), column.Title()->Caption(), column.Title()->Alignment(), column.Alignment(), column.WordWrap(),
        column.Checkboxes(), column.AutoFitColWidth(), column.Index()};
}

struct SpecCase {
    const char* spec;
    // Applied to a snapshot taken just before the specification, so a case states its differences
    // alone and an empty function means that nothing may change.
    std::function<void(Settings&)> change; // from the column's settings before
};

void PrintTo(const SpecCase& c, std::ostream* out)
{
    *out << "spec '" << c.spec << "'";
}

class ColumnSpec : public FrameFixture, public ::testing::WithParamInterface<SpecCase> { };

// The column under test is the last of three and starts centred, so that every alignment shows.
TEST_P(ColumnSpec, ChangesExactlyWhatThePairsSay)
{
    // The order of creation puts code at index 2, which lets the Index cases move it to the left.
    frame.FindColumn("sn", true);
    frame.FindColumn("amount", true);
    grid::TColumnEh* column = frame.FindColumn("code", true);
    frame.SetColumnSpec(column, "align=center");
    Settings expected = settingsOf(*column);
    GetParam().change(expected);
    // Cases give widths as specified; the frame scales them by its font's letters.
    static const QRegularExpression width(QStringLiteral("(^|[;,\"])width="), QRegularExpression::CaseInsensitiveOption);
    // Without a width in the specification the expected width is the one already measured on the
    // column, and scaling it again would be wrong.
    if (QString::fromUtf8(GetParam().spec).contains(width))
        expected.width = int(expected.width * frame.ColumnWidthScale());

    frame.SetColumnSpec(column, QString::fromUtf8(GetParam().spec));

    EXPECT_EQ(settingsOf(*column), expected) << GetParam().spec;
}

// Pairs are separated by semicolons, commas or blanks, and quotes hold a value with blanks
// together: "Title=Trade date" gives TRADE, the quoted form TRADE DATE. Titles come out in
// capitals, and just the first equals sign splits a pair, so "title=a=b" gives A=B. Of two widths
// the later counts. A flag needs a value that means true, such as TRUE, 1 or 0.5, but not yes.
// With three columns, Index accepts 0 to 2 and ignores 3, 5, -1 and text.
const SpecCase specCases[] = {
    {"", [](Settings&) {}},
    {"Width=60", [](Settings& s) { s.width = 60; }},
    {"Width=abc", [](Settings&) {}},
    {"WIDTH=60;WORDWRAP", [](Settings& s) { s.width = 60; }},
    {"width=60;width=80", [](Settings& s) { s.width = 80; }},
    {"Width=30,Title=X", [](Settings& s) { s.width = 30; s.title = "X"; }},
    {"Width=30;Title=X;", [](Settings& s) { s.width = 30; s.title = "X"; }},
    {"Title=Trade date", [](Settings& s) { s.title = "TRADE"; }},
    {"\"Title=Trade date\";width=5", [](Settings& s) { s.title = "TRADE DATE"; s.width = 5; }},
    {"title=Code", [](Settings& s) { s.title = "CODE"; }},
    {"title=账套名称;align=left", [](Settings& s) { s.title = QString::fromUtf8("账套名称"); s.alignment = Qt::AlignLeft; }},
    {"title=a=b", [](Settings& s) { s.title = "A=B"; }},
    {"title= padded ", [](Settings&) {}}, // the blank ends the pair: "TITLE=" has no value
    {"align=leftright", [](Settings& s) { s.alignment = Qt::AlignLeft; }},
    {"alignment=RIGHT", [](Settings& s) { s.alignment = Qt::AlignRight; }},
    {"align=Centre", [](Settings&) {}},
    {"align=middle", [](Settings&) {}},
    {"wordwrap=true;autowidth=1", [](Settings& s) { s.wordWrap = true; s.autoFit = true; }},
    {"Checkbox=yes", [](Settings&) {}},
    {"checkboxs=TRUE", [](Settings& s) { s.checkboxes = true; }},
    {"checkbox=0.5", [](Settings& s) { s.checkboxes = true; }},
    {"Visible=false", [](Settings&) {}},
    {"DATE", [](Settings&) {}},
    {"Index=0", [](Settings& s) { s.index = 0; }},
    {"Index=1", [](Settings& s) { s.index = 1; }},
    {"Index=5", [](Settings&) {}},
    {"Index=3", [](Settings&) {}},
    {"Index=-1", [](Settings&) {}},
    {"Index=", [](Settings&) {}},
    {"Index=x1", [](Settings&) {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ColumnSpec, ::testing::ValuesIn(specCases));

TEST_F(FrameFixture, NewColumnsHaveCentredTitlesAndMovedColumnsShiftTheOthers)
{
    grid::TColumnEh* sn = frame.FindColumn("sn", true);
    grid::TColumnEh* amount = frame.FindColumn("amount", true);
    grid::TColumnEh* code = frame.FindColumn("code", true);
    EXPECT_EQ(code->Title()->Alignment(), Qt::AlignHCenter);
    EXPECT_EQ(code->Width(), grid::TColumnEh::DefaultWidth);
    // A new column is titled with its field name as written; capitals come with a title given in a
    // specification.
    EXPECT_EQ(code->Title()->Caption(), "code");

    // Moving code from 2 to 0 pushes sn from 0 to 1 and amount from 1 to 2. The pointers still
    // refer to the same columns afterwards.
    frame.SetColumnSpec(code, "Index=0");
    EXPECT_EQ(code->Index(), 0);
    EXPECT_EQ(sn->Index(), 1);
    EXPECT_EQ(amount->Index(), 2);

    // With false a lookup never adds a column: the unknown name gives null and the count stays at
    // three.
    EXPECT_EQ(frame.FindColumn("SN", false), sn);
    EXPECT_EQ(frame.FindColumn("missing", false), nullptr);
    EXPECT_EQ(grid().Columns().Count(), 3);
    // A null column must be tolerated, so a caller may pass on a failed lookup. Getting past this
    // call is the whole check.
    frame.SetColumnSpec(nullptr, "width=5");
}

TEST_F(FrameFixture, FindColumnIgnoresLetterCaseOfTheSelectColumn)
{
    frame.SetMultiSelect(true);
    grid::TColumnEh* select = frame.FindColumn("_select", false);
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->FieldName(), "_Select");
    EXPECT_EQ(select->Title()->Caption(), QString::fromUtf8("选择"));
    EXPECT_TRUE(select->Checkboxes());
    // The check box column's width goes through the same letter scaling as a width in a
    // specification.
    EXPECT_EQ(select->Width(), int(30 * frame.ColumnWidthScale()));
}

TEST(ColumnWidthTest, SpecifiedWidthsScaleWithTheGridFontsLetters)
{
    struct Case {
        const char* name;
        // 0 leaves the grid's font as it is.
        int points;
    };
    for (const Case& c : {Case{"default font", 0}, Case{"12 points", 12}, Case{"6 points", 6}}) {
        SCOPED_TRACE(c.name);
        TBaseListFrame frame;
        if (c.points > 0) {
            QFont font = frame.DBGridEh1->font();
            font.setPointSize(c.points);
            frame.DBGridEh1->setFont(font);
        }
        // Measured after the font is set and before the specification is applied, since the
        // scaling uses the letters of the font in force.
        const double letters = frame.DBGridEh1->AverageCharWidth();
        grid::TColumnEh* column = frame.FindColumn("code", true);
        frame.SetColumnSpec(column, "width=120");
        // A specified width counts in letters of 6 pixels: with 6 pixel letters 120 stays 120,
        // with 9 pixel letters it becomes 180.
        EXPECT_EQ(column->Width(), int(120 * letters / 6));
    }
}

TEST(ColumnWidthTest, DatesDateTimesAndTradeNumbersShowWholeAtTheDefaultFont)
{
    // Declared before the frame and therefore destroyed after it.
    data::TADODataSet dataSet;
    TBaseListFrame frame;
    frame.resize(800, 300);
    frame.show();
    expectColumnsShowWhatTheyHold(frame, dataSet);
}

TEST_F(FrameFixture, ColumnsWidenToTheirTextsButNotPastWhatTheUserChose)
{
    rows = numberedRows(3);
    // Far wider than the 20 given below, so the reload has to widen the column.
    rows[1].code = QStringLiteral("一段很长的备注文字，超过列的宽度");
    frame.SetColumnSpec(frame.FindColumn("code", true), "width=20");
    frame.RefreshList();
    grid::TColumnEh* code = frame.FindColumn("code", false);
    const int widened = code->Width();
    EXPECT_GE(widened, grid().fontMetrics().horizontalAdvance(rows[1].code));

    // 200 full-width characters go past the limit of MaxContentChars average letters, so the width
    // stops at that limit.
    rows[1].code = QString(200, u'长');
    frame.RefreshList();
    EXPECT_EQ(code->Width(), int(grid::TDBGridEh::MaxContentChars * grid().AverageCharWidth())) << "at most that wide";

    // Code is the one column added here, so it is section 0. From now on its width is the user's
    // choice, and the next reload must leave it at 30 although the text is still far wider.
    grid().horizontalHeader()->resizeSection(0, 30); // as a drag on the title's edge does
    EXPECT_EQ(code->Width(), 30);
    frame.RefreshList();
    EXPECT_EQ(code->Width(), 30);
}

struct LookFieldCase {
    const char* value;
    // What LookField() returns afterwards, which may still hold empty pieces that the key list
    // leaves out.
    const char* normalised;
    QStringList keys;
};

void PrintTo(const LookFieldCase& c, std::ostream* out)
{
    *out << "LookField '" << c.value << "'";
}

class LookField : public FrameFixture, public ::testing::WithParamInterface<LookFieldCase> { };

TEST_P(LookField, IsNormalisedAndSplitIntoKeyFields)
{
    // A value set beforehand shows that blank input really clears the property and isn't just
    // ignored.
    frame.SetLookField("previous");
    frame.SetLookField(QString::fromUtf8(GetParam().value));
    EXPECT_EQ(frame.LookField(), QString::fromUtf8(GetParam().normalised));
    EXPECT_EQ(frame.KeyFields(), GetParam().keys);
}

// Semicolons and bars become commas, outer blanks go, and one separator is dropped at either end:
// ",,sn,," becomes ",sn,", whose empty pieces add no key. A blank inside stays in the text but
// still separates keys, so "a b" gives a and b, while quotes keep "my key" as one.
const LookFieldCase lookFieldCases[] = {
    {"sn", "sn", {"sn"}},
    {" id;code ", "id,code", {"id", "code"}},
    {"|sn|", "sn", {"sn"}},
    {"a|b;c", "a,b,c", {"a", "b", "c"}},
    {",,sn,,", ",sn,", {"sn"}},
    {"a b", "a b", {"a", "b"}},
    {"\"my key\",sn", "\"my key\",sn", {"my key", "sn"}},
    {"   ", "", {}},
    {";", "", {}},
    {",,", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LookField, ::testing::ValuesIn(lookFieldCases));

} // namespace
} // namespace frametest
