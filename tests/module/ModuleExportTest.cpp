// The plug-in as the host sees it: loaded by name, its single export called, the navigation
// interface found on the form it returns.

#include "tests/support/TradeTestSupport.h"

#include "host/ModuleEntry.h"
#include "host/NavigatorIntf.h"
#include "host/Vncombobook.h"

#include <QFile>
#include <QProcess>
#include <QTreeWidget>
#include <QWidget>

#include <dlfcn.h>

#include <memory>

namespace {

// A form comes back as a plain QWidget, so the tests reach its parts by object name with findChild
// or through the INavigator interface. SetUp stops at the first failed step, so a test body never
// runs with a null entry.
class ModuleExportTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // RTLD_NOW makes an unresolved symbol fail here, where dlerror can name it, and not at a
        // later call. RTLD_LOCAL keeps the library's symbols out of the lookup for libraries
        // loaded afterwards.
        m_library = dlopen(QFile::encodeName(QStringLiteral(MODULE_LIBRARY)).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
        entry = reinterpret_cast<DataSeperateFormFunc>(dlsym(m_library, DataSeperateFormName));
        ASSERT_NE(entry, nullptr);
    }

    static QTreeWidget* tree(QWidget* form) { return form->findChild<QTreeWidget*>(QStringLiteral("tvYwlb")); }
    static TvnComboBook* accountSets(QWidget* form) { return form->findChild<TvnComboBook*>(QStringLiteral("cb_ztbh")); }

    DataSeperateFormFunc entry = nullptr;

private:
    void* m_library = nullptr; // stays loaded: the forms' classes live in it
};

TEST_F(ModuleExportTest, ExportsOnlyTheFormFunction)
{
    QProcess nm;
    // -D reads the dynamic symbol table, --defined-only drops the imports, and just-symbols prints
    // one bare name per line, so splitting at line ends gives the list to compare.
    nm.start(QStringLiteral("nm"), {"-D", "--defined-only", "--format=just-symbols", QStringLiteral(MODULE_LIBRARY)});
    ASSERT_TRUE(nm.waitForFinished(30000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().constData();
    EXPECT_EQ(QString::fromLatin1(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        QStringList{QStringLiteral("DataSeperateForm")});
}

TEST_F(ModuleExportTest, EveryCallMakesANewFormWithItsOwnTreeAndAccountSet)
{
    struct Case {
        const char16_t* text;
        std::int32_t value;
        bool withResult;
    };
    // The last case passes null for both the text and the result pointer, which the function has
    // to accept.
    const Case cases[] = {{u"", 0, true}, {u"任意文本", -7, true}, {nullptr, 123456, false}};
    std::vector<std::unique_ptr<QWidget>> forms;
    for (const Case& c : cases) {
        // Starts at -1, so a 0 afterwards shows that the call wrote it.
        std::int32_t result = -1;
        // The form has no parent, so the caller owns it and the unique_ptr deletes it.
        forms.emplace_back(entry(c.text, c.value, c.withResult ? &result : nullptr));
        QWidget* form = forms.back().get();
        ASSERT_NE(form, nullptr);
        if (c.withResult) {
            EXPECT_EQ(result, 0);
        }
        EXPECT_EQ(form->objectName(), QStringLiteral("DataSeperateForm"));
        EXPECT_EQ(form->windowTitle(), QStringLiteral("DataSeperateForm"));
        EXPECT_EQ(form->parentWidget(), nullptr);
        EXPECT_FALSE(form->isVisible());
        INavigator* navigator = qobject_cast<INavigator*>(form);
        ASSERT_NE(navigator, nullptr);
        EXPECT_EQ(navigator->GetNavigatorPanel()->objectName(), QStringLiteral("pnlBuss"));
        ASSERT_NE(tree(form), nullptr);
        EXPECT_EQ(tree(form)->topLevelItemCount(), 0);
    }

    QWidget* first = forms[0].get();
    QWidget* second = forms[1].get();
    // Work on the first form must leave the second with an empty tree and account set 0; state
    // shared inside the library would show here.
    qobject_cast<INavigator*>(first)->BuildNavigator();
    ASSERT_TRUE(accountSets(first)->SelectByCode(QStringLiteral("2")));
    EXPECT_EQ(tree(first)->topLevelItemCount(), 1);
    EXPECT_EQ(tree(second)->topLevelItemCount(), 0);
    EXPECT_EQ(accountSets(second)->Code(), QStringLiteral("0"));

    // The host may take the panel away; the form works on without it.
    QTreeWidget* secondTree = tree(second);
    // The tree pointer was taken beforehand: once the panel has another parent, findChild on the
    // form no longer reaches the tree.
    auto host = std::make_unique<QWidget>();
    qobject_cast<INavigator*>(second)->GetNavigatorPanel()->setParent(host.get());
    qobject_cast<INavigator*>(second)->BuildNavigator();
    EXPECT_EQ(secondTree->topLevelItemCount(), 1);
    EXPECT_EQ(secondTree->currentItem()->text(0), QStringLiteral("现券买卖"));
    // Destroys the forms while the host window still holds the second form's panel, so that form
    // goes without its panel among its children.
    forms.clear();
}

} // namespace
