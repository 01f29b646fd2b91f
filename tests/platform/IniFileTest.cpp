/*
 * Checks reading, changing and saving ini files held in memory. Lookups ignore case while the
 * order and spelling of the first entry are kept, and changes reach the disk only through save,
 * with CRLF line ends and ANSI bytes.
 */
#include "platform/IniFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using testsupport::TempDirTest;

class IniFileTest : public TempDirTest {};

TEST_F(IniFileTest, ReadsWithoutRegardToCaseAndKeepsOrder) {
    // The second [general] has the same name but for its case, so its key joins the first section,
    // after Alpha. The spaces around the value of Host are dropped.
    writeFile("a.ini", "; top\n[General]\nHost = 127.0.0.1 \nport=8000\nZeta=z\nAlpha=a\n[Other]\nx=1\n[general]\nlate=1\n");
    IniFile ini(path("a.ini"));
    EXPECT_EQ(ini.readString("GENERAL", "HOST"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ini.readInteger("general", "Port", -1), 8000);
    // Text that is not a number gives the caller's default.
    EXPECT_EQ(ini.readInteger("general", "Host", -1), -1);
    EXPECT_EQ(ini.readString("General", "missing", "def"), QStringLiteral("def"));
    EXPECT_EQ(ini.keys("general"), QStringList({"Host", "port", "Zeta", "Alpha", "late"}));
    EXPECT_EQ(ini.sections(), QStringList({"General", "Other"}));
    EXPECT_TRUE(ini.valueExists("OTHER", "X"));
    EXPECT_TRUE(ini.readBool("Other", "x"));

    // Both $ and 0x introduce hex, so $1F is 31. A bare $ and trailing letters make the whole
    // value invalid and give 99, not the part that could be read.
    IniFile numbers = IniFile::fromText("[n]\na=$1F\nb=0x10\nc= -7 \nd=$\ne=12a\n");
    const struct { const char* key; int value; } cases[] = {{"a", 31}, {"b", 16}, {"c", -7}, {"d", 99}, {"e", 99}};
    for (const auto& c : cases) EXPECT_EQ(numbers.readInteger("n", c.key, 99), c.value) << c.key;
}

TEST_F(IniFileTest, WritesCrLfAndReplacesValuesInPlace) {
    IniFile ini(path("b.ini"));
    ini.writeString("General", "Host", "h");
    ini.writeString("General", "Port", "1");
    // Matches the Host written above, so the value changes but its place and its first spelling
    // stay.
    ini.writeString("GENERAL", "host", "h2");
    ini.writeString("Dois", "Nome", QStringLiteral("João"));
    ASSERT_TRUE(ini.save());
    // A blank line separates the sections, and ã is the single byte E3.
    EXPECT_EQ(readFile("b.ini"), QByteArray("[General]\r\nHost=h2\r\nPort=1\r\n\r\n[Dois]\r\nNome=Jo\xe3o\r\n"));
    IniFile again(path("b.ini"));
    EXPECT_EQ(again.readString("dois", "nome"), QStringLiteral("João"));
    again.deleteKey("general", "PORT");
    again.eraseSection("DOIS");
    // With the last section gone, its separating blank line goes too.
    EXPECT_EQ(again.toText(), QByteArray("[General]\r\nHost=h2\r\n"));
}

TEST_F(IniFileTest, MissingFileIsEmptyAndUnwritablePathFails) {
    IniFile ini(path("none.ini"));
    EXPECT_TRUE(ini.sections().isEmpty());
    // The folder is not created on the way: save reports false.
    ini.setFileName(path("no/such/dir/x.ini"));
    ini.writeString("a", "b", "c");
    EXPECT_FALSE(ini.save());
}
