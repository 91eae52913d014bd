/*
 * Looks up functions by a host-style .dll name and expects them to come from the matching .so in
 * the configured library folder. The tests rely on a probe library there whose ProbeAnswer returns
 * 42, and failed lookups must give a null pointer.
 */
#include "tests/support/QtPrinters.h"
#include "host/DllInterface.h"
#include "installation/radiRev/BusinessBackend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ProbeFunc = int (*)();

// The library folder is global state, so it is saved before each test and put back afterwards,
// even when an ASSERT ends the test early.
class RadiRevLibraryLookup : public ::testing::Test {
protected:
    void SetUp() override { folder = radiRev::LibraryFolder(); }
    void TearDown() override { radiRev::SetLibraryFolder(folder); }
    QString folder;
};

TEST_F(RadiRevLibraryLookup, FindsAFunctionOfALibraryByItsHostName)
{
    ASSERT_TRUE(QFile::exists(QDir(folder).filePath("libradiRevProbe.so"))) << folder.toStdString();
    // "radiRevProbe.dll" maps to "libradiRevProbe.so", and the extension matches in either case.
    for (const char* name : {"radiRevProbe.dll", "radiRevProbe.DLL"}) {
        auto probe = reinterpret_cast<ProbeFunc>(GetLibProcAddress(name, "ProbeAnswer"));
        ASSERT_NE(probe, nullptr) << name;
        EXPECT_EQ(probe(), 42);
    }
    EXPECT_EQ(GetLibProcAddress("radiRevProbe.dll", "NoSuchFunction"), nullptr);
    EXPECT_EQ(GetLibProcAddress("radiRevProbe.dll", nullptr), nullptr);
    EXPECT_EQ(GetLibProcAddress("noSuchLibrary.dll", "ProbeAnswer"), nullptr);
}

TEST_F(RadiRevLibraryLookup, NamesCannotReachOutsideTheLibraryFolder)
{
    // Each of these would name an existing file if it were taken as a path.
    const QString probe = QDir(folder).filePath("libradiRevProbe.so");
    // Leaves the folder and comes straight back, so as a path it would still end in the right
    // directory.
    const QString up = "../" + QDir(folder).dirName() + "/radiRevProbe.dll";
    const QString names[] = {
        up,
        "./radiRevProbe.dll",
        probe,
        QDir(folder).filePath("radiRevProbe.dll"),
        "..\\radiRevProbe.dll",
        "radi..RevProbe.dll",
        "libradiRevProbe.so",
        "radiRevProbe",
        ".dll",
        "",
        "radiRevProbe.dll\n",
    };
    for (const QString& name : names)
        EXPECT_EQ(GetLibProcAddress(name, "ProbeAnswer"), nullptr) << name.toStdString();
}

TEST_F(RadiRevLibraryLookup, LooksInTheFolderSetByTheHost)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    radiRev::SetLibraryFolder(other.path());
    EXPECT_EQ(radiRev::LibraryFolder(), other.path());
    // The new folder is still empty, so the old one must not serve as a fallback.
    EXPECT_EQ(GetLibProcAddress("radiRevProbe.dll", "ProbeAnswer"), nullptr);

    // The copy gets a new name, so "copiedProbe.dll" can resolve only through the new folder.
    ASSERT_TRUE(QFile::copy(QDir(folder).filePath("libradiRevProbe.so"), other.filePath("libcopiedProbe.so")));
    auto probe = reinterpret_cast<ProbeFunc>(GetLibProcAddress("copiedProbe.dll", "ProbeAnswer"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe(), 42);
}

} // namespace
