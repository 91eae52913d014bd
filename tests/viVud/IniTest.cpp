/*
 * Checks reading and writing of single settings in an INI file stored in the GB18030 code page.
 * Each fixture test works on a file in its own temporary folder, which it writes and compares as
 * raw bytes, so that changed line ends or encodings show up. Reads leave the caller's preset in
 * place when nothing usable is stored. Writes either change just the setting concerned or throw
 * EIniFileError and leave the file as it was.
 */
#include "tests/support/QtPrinters.h"
#include "host/CodePage.h"
#include "host/Vniniutils.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ViVudIniFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Opened without text mode, so the line ends reach the file as given; the file is closed on
    // return, before the code under test opens it.
    void write(const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened gives the same empty array as an empty file.
    QByteArray content()
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    // Initialised from dir, so it must stay declared after it.
    QString path = dir.filePath("fundhost.ini");
};

struct ReadCase {
    const char* section;
    const char* key;
    int expected; // preset 7 stays when nothing usable is stored
};

TEST_F(ViVudIniFile, ReadsStoredValuesAndLeavesThePresetOtherwise)
{
    write("; host settings\r\n[SysInfo]\r\nAccountDateStep = -1\r\nName=一号\r\nBad=3x\r\nEmpty=\r\n\r\n[Other]\r\nAccountDateStep=9\r\n");
    const ReadCase cases[] = {
        {"SysInfo", "AccountDateStep", -1},
        {"sysinfo", "ACCOUNTDATESTEP", -1},
        {"Other", "AccountDateStep", 9},
        {"SysInfo", "Missing", 7},
        {"Missing", "AccountDateStep", 7},
        {"SysInfo", "Bad", 7},
        {"SysInfo", "Empty", 7},
        {"SysInfo", "Name", 7},
    };
    for (const ReadCase& c : cases) {
        int value = 7;
        // The variable is both default and result. "3x" is not read as 3: a number has to fill the
        // whole value, or the 7 stays.
        ReadIniValue(path, c.section, c.key, value);
        EXPECT_EQ(value, c.expected) << c.section << "/" << c.key;
    }
    QString text = "preset";
    ReadIniValue(path, "SysInfo", "Missing", text);
    EXPECT_EQ(text, "preset");
    // For a text an empty stored value counts as a value and replaces the preset, while the number
    // above kept its 7.
    ReadIniValue(path, "SysInfo", "Empty", text);
    EXPECT_EQ(text, "");

    int missingFile = 7;
    ReadIniValue(dir.filePath("none.ini"), "SysInfo", "AccountDateStep", missingFile);
    EXPECT_EQ(missingFile, 7);
}

TEST_F(ViVudIniFile, WritesValuesAndKeepsTheRestOfTheFile)
{
    // The file does not exist yet; the write creates it together with the section.
    WriteIniValue(path, "DataSeprateImport", "DefaultExt", "1");
    EXPECT_EQ(content(), "[DataSeprateImport]\nDefaultExt=1\n");

    write(ToCodePage("; 主机设置\r\n[SysInfo]\r\nAccountDateStep=0\r\n\r\n[Other]\r\nA=1\r\n"));
    // Section and key are found regardless of case, and the file keeps its own spelling of both.
    WriteIniValue(path, "sysinfo", "accountdatestep", -2);
    // A new key goes below the last key of its section, ahead of the blank line; a new section
    // goes to the end of the file after a blank line.
    WriteIniValue(path, "SysInfo", "Title", "基金");
    WriteIniValue(path, "DataSeprateImport", "DefaultExt", true);
    EXPECT_EQ(content(),
        ToCodePage("; 主机设置\r\n[SysInfo]\r\nAccountDateStep=-2\r\nTitle=基金\r\n\r\n[Other]\r\nA=1\r\n\r\n"
                   "[DataSeprateImport]\r\nDefaultExt=1\r\n"));

    int step = 0;
    ReadIniValue(path, "SysInfo", "AccountDateStep", step);
    EXPECT_EQ(step, -2);
    QString title;
    ReadIniValue(path, "SysInfo", "Title", title);
    EXPECT_EQ(title, "基金");
}

TEST_F(ViVudIniFile, RefusesWritesThatWouldBreakTheFile)
{
    write("[SysInfo]\nA=1\n");
    // Each text would be read back differently: a line break starts new lines, "]" ends the
    // section name early, and "=" ends the key early.
    EXPECT_THROW(WriteIniValue(path, "SysInfo", "A", "1\n[Other]\nB=2"), EIniFileError);
    EXPECT_THROW(WriteIniValue(path, "Sys]Info", "A", 1), EIniFileError);
    EXPECT_THROW(WriteIniValue(path, "SysInfo", "A=B", 1), EIniFileError);
    EXPECT_THROW(WriteIniValue(path, "SysInfo", "", 1), EIniFileError);
    EXPECT_THROW(WriteIniValue(dir.filePath("no/such/dir/x.ini"), "SysInfo", "A", 1), EIniFileError);
    EXPECT_EQ(content(), "[SysInfo]\nA=1\n");
}

TEST_F(ViVudIniFile, WritingAKeyChangesThatLineAndNoOtherByte)
{
    // Mixed line ends, blanks around '=', a four-byte GB18030 character, a last line without end.
    const QByteArray before = ToCodePage("; 主机 \r\n[SysInfo]\nAccountDateStep = 3 \r\nName=\xF0\x9F\x98\x80号\n\n[DataSeprateImport]\r\nX=1")
        + "\t";
    write(before);
    WriteIniValue(path, "SysInfo", "AccountDateStep", -4);
    QByteArray expected = before;
    // What follows "=" is replaced, including the blanks around the old value; the blank before
    // "=" and the line end stay.
    expected.replace("AccountDateStep = 3 ", "AccountDateStep =-4");
    EXPECT_EQ(content(), expected);

    // A new key of the last section: the line without an end gets the file's first line end.
    WriteIniValue(path, "DataSeprateImport", "DefaultExt", "1");
    // The first line ends in \r\n, so that is used here, although other lines end in \n alone.
    EXPECT_EQ(content(), expected + "\r\nDefaultExt=1\r\n");
}

TEST_F(ViVudIniFile, FileThatCannotBeReadBackAsStoredIsLeftUntouchedAndTheWriteReported)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* says;
    };
    // The messages count lines from 1: the bad bytes stand in the third line, the cut character in
    // the second. The last file exceeds the bound because its filler alone already reaches it.
    const Case cases[] = {
        {"byte that is no GB18030", QByteArray("[SysInfo]\nA=1\n; \x80\xFF\n[DataSeprateImport]\nDefaultExt=0\n"), "第 3 行"},
        {"character cut at the end", QByteArray("[SysInfo]\nA=\xD6"), "第 2 行"},
        {"past the size bound", QByteArray("[SysInfo]\nA=1\n") + QByteArray(MaxSettingsFileSize, ';'), "上限"},
    };
    for (const Case& c : cases) {
        write(c.bytes);
        // Caught by hand because the message is checked too: it has to name the file and the place
        // or the limit.
        try {
            WriteIniValue(path, "DataSeprateImport", "DefaultExt", "1");
            ADD_FAILURE() << c.name << ": written";
        } catch (const EIniFileError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << c.name << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(path)) << c.name;
        }
        EXPECT_EQ(content(), c.bytes) << c.name;
    }
    // Reading goes on: the undecodable line is one line; a file past the bound reads as empty.
    write("[SysInfo]\n; \x80\xFF\nA=5\n");
    int a = 0;
    ReadIniValue(path, "SysInfo", "A", a);
    EXPECT_EQ(a, 5);
    write(QByteArray("[SysInfo]\nA=5\n") + QByteArray(MaxSettingsFileSize, ';'));
    a = 0;
    ReadIniValue(path, "SysInfo", "A", a);
    EXPECT_EQ(a, 0);
}

TEST_F(ViVudIniFile, ValueTheCodePageCannotHoldOrPastTheBoundIsNotWritten)
{
    write("[SysInfo]\nA=1\n");
    // A lone surrogate is no character, so it has no form in the code page.
    EXPECT_THROW(WriteIniValue(path, "SysInfo", "A", QString(QChar(0xD800))), EIniFileError);
    EXPECT_THROW(WriteIniValue(path, "SysInfo", "A", QString(MaxSettingsFileSize + 1, QLatin1Char('x'))), EIniFileError);
    // This value is four characters below the bound, but "[SysInfo]", a line end and "A=" add 12
    // bytes, so the whole file would pass it.
    EXPECT_THROW(WriteIniValue(path, "SysInfo", "A", QString(MaxSettingsFileSize - 4, QLatin1Char('x'))), EIniFileError);
    EXPECT_EQ(content(), "[SysInfo]\nA=1\n");
}

TEST(ViVudIniFilename, IsTheExecutablesPathWithTheIniExtension)
{
    const QString exe = QCoreApplication::applicationFilePath();
    ASSERT_FALSE(exe.endsWith(".ini"));
    EXPECT_EQ(IniFilename(), exe + ".ini"); // the test executable has no extension
}

} // namespace
