/*
 * Checks which account sets TvnComboBook offers for a book type and how it handles selection,
 * keys, reloading and failing answers. DictionaryBackend plays the host: it answers sys_Dictionary
 * with hand-made rowset text, and the fixture opens a session over it for user 7. Setting a book
 * type or calling Reload makes the box fetch its lists through that backend, and the tests then
 * read Codes, Code and LoadError.
 */
#include "tests/support/QtPrinters.h"
#include "tests/support/TextRowset.h"

#include "host/Vncombobook.h"
#include "installation/radiRev/BusinessBackend.h"
#include "tests/support/GatewaySession.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

// The host's dictionaries as the backend answers "sys_Dictionary"; "用户账套" depends on the user.
class DictionaryBackend : public radiRev::BusinessBackend {
public:
    std::map<QString, QList<QStringList>> dictionaries{
        {"基金账套", {{"1", "一号基金"}, {"2", "二号基金"}, {"37", "三十七号稳健增长混合型证券投资基金"}}},
        {"管理账套", {{"90", "管理账套甲"}}},
    };
    // Keyed by user id. Users 7 and 8 share no code, so a choice made as one cannot survive a
    // reload as the other.
    std::map<int, QList<QStringList>> userBooks{
        {7, {{"2", "二号基金"}, {"37", "三十七号稳健增长混合型证券投资基金"}}},
        {8, {{"1", "一号基金"}}},
    };
    QStringList params;
    // A text set here is returned with the success code 0, so the box has to notice from the
    // content that it is unusable.
    QString answerOverride;

    int call(int userId, const QString& method, const QString& param, QVariant& result, QString& error) override
    {
        if (method != "sys_Dictionary") {
            error = "unknown method";
            return -1;
        }
        params.append(param);
        if (!answerOverride.isNull()) {
            result = answerOverride;
            return 0;
        }
        // The name is what stands between the first two quotes: <param Name="基金账套"/> gives 基金账套.
        const QString name = param.section('"', 1, 1);
        if (name == "用户账套") {
            // A user without an entry gets an empty list from operator[], hence a valid rowset
            // without rows.
            result = testrowset::textRowset("code", "name", userBooks[userId]);
            return 0;
        }
        const auto it = dictionaries.find(name);
        if (it == dictionaries.end()) {
            error = QStringLiteral("字典“%1”不存在").arg(name);
            return -1;
        }
        result = testrowset::textRowset("code", "name", it->second);
        return 0;
    }
    int formGrant(int, const QString&) override { return 0; }
};

// The backend is declared before the session, so it is built first and outlives it.
class ViVudComboBook : public ::testing::Test {
protected:
    DictionaryBackend backend;
    GatewaySession session{backend, 7, "u07"};
};

struct OfferCase {
    QString bookType;
    QStringList codes;
};

TEST_F(ViVudComboBook, OffersTheAccountSetsOfItsBookType)
{
    // [公共] contributes the code 0 and takes its place by its position in the result, not in the
    // type: it comes first in both "基金账套+[公共]" and "[公共]+管理账套".
    const OfferCase cases[] = {
        {"基金账套+[公共]", {"0", "1", "2", "37"}},
        {"用户账套", {"2", "37"}},
        {"[公共]+管理账套", {"0", "90"}},
        {"", {}},
    };
    for (const OfferCase& c : cases) {
        TvnComboBook book;
        // The spy listens before the type is set, so the zero below shows that loading selects the
        // first entry without raising OnChange.
        QSignalSpy changes(&book, &TvnComboBook::OnChange);
        book.setBookType(c.bookType);
        EXPECT_EQ(book.Codes(), c.codes) << c.bookType.toStdString();
        // For the empty type value(0) yields a null string, which compares equal to an empty code.
        EXPECT_EQ(book.Code(), c.codes.value(0)) << c.bookType.toStdString();
        EXPECT_EQ(book.LoadError(), "");
        EXPECT_EQ(changes.count(), 0);
    }
    TvnComboBook book;
    book.setBookType("基金账套+[公共]");
    EXPECT_EQ(book.itemText(0), "0 [公共]");
    EXPECT_EQ(book.itemText(2), "2 二号基金");
    // The last request names 基金账套 although [公共] follows it in the type.
    EXPECT_EQ(backend.params.last(), R"(<param Name="基金账套"/>)");
}

TEST_F(ViVudComboBook, SelectByCodeChangesTheSelectionAndRaisesOnChange)
{
    TvnComboBook book;
    book.setBookType("基金账套+[公共]");
    QSignalSpy changes(&book, &TvnComboBook::OnChange);

    EXPECT_TRUE(book.SelectByCode("37"));
    EXPECT_EQ(book.Code(), "37");
    EXPECT_EQ(changes.count(), 1);

    // Blanks around a code are ignored, and choosing the entry already selected succeeds without a
    // signal.
    EXPECT_TRUE(book.SelectByCode(" 37 "));
    EXPECT_EQ(changes.count(), 1); // nothing changed

    // An unknown or empty code returns false and leaves 37 selected.
    EXPECT_FALSE(book.SelectByCode("99"));
    EXPECT_FALSE(book.SelectByCode(""));
    EXPECT_EQ(book.Code(), "37");
    EXPECT_EQ(changes.count(), 1);

    book.Reload(); // keeps the selected account set
    EXPECT_EQ(book.Code(), "37");
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(ViVudComboBook, ReportsKeysBeforeItsOwnHandlingAndTheUsersChoice)
{
    TvnComboBook book;
    book.setBookType("用户账套");
    QSignalSpy changes(&book, &TvnComboBook::OnChange);
    QList<int> keys;
    bool consume = false;
    // The key arrives by reference; a handler that sets it to 0 takes it away from the box.
    QObject::connect(&book, &TvnComboBook::OnKeyDown, [&](int& key, Qt::KeyboardModifiers) {
        keys.append(key);
        if (consume)
            key = 0;
    });

    // User 7 is offered 2 and 37, so Down moves from the first to the second.
    QTest::keyClick(&book, Qt::Key_Down);
    EXPECT_EQ(book.Code(), "37");
    EXPECT_EQ(changes.count(), 1);

    // Up would lead back to 2, but the handler has zeroed the key: it is reported, yet the
    // selection stays.
    consume = true;
    QTest::keyClick(&book, Qt::Key_Up);
    EXPECT_EQ(book.Code(), "37");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(keys, (QList<int>{Qt::Key_Down, Qt::Key_Up}));
}

TEST_F(ViVudComboBook, FollowsTheUserAndReportsHostFailures)
{
    TvnComboBook book;
    book.setBookType("用户账套");
    radiRev::SetCurrentUser(8, "u08");
    book.Reload();
    EXPECT_EQ(book.Codes(), QStringList{"1"});
    EXPECT_EQ(book.Code(), "1"); // the old choice is not offered to this user

    // A part that fails does not take the others along: 0 is still offered while LoadError names
    // the missing dictionary.
    book.setBookType("[公共]+托管账套");
    EXPECT_EQ(book.Codes(), QStringList{"0"});
    EXPECT_TRUE(book.LoadError().contains("托管账套")) << book.LoadError().toStdString();

    backend.answerOverride = "<xml>不是记录集</xml>";
    book.setBookType("基金账套");
    EXPECT_TRUE(book.Codes().isEmpty());
    EXPECT_EQ(book.Code(), "");
    EXPECT_FALSE(book.LoadError().isEmpty());

    // Without a backend the error names the method that could not be called.
    radiRev::RegisterBusinessBackend(nullptr);
    book.Reload();
    EXPECT_TRUE(book.LoadError().contains("sys_Dictionary")) << book.LoadError().toStdString();
}

TEST_F(ViVudComboBook, DropDownCanBeAsWideAsItsLongestEntry)
{
    TvnComboBook book;
    book.setBookType("基金账套");
    // The box is held at 80 pixels, so a wide popup has to get its width from the entries and not
    // from the box.
    book.resize(80, book.sizeHint().height());
    book.setDropDownAutoWidth(true);
    book.show();
    book.showPopup();
    const int longest = book.view()->fontMetrics().horizontalAdvance(book.itemText(2));
    EXPECT_GE(book.view()->width(), longest);
    book.hidePopup();
}

} // namespace
