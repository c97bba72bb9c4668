/*
 * Tests IniContent, the in-memory INI model. setText parses bytes; reads look up sections and keys
 * without regard to case; writes edit entries in place; text() serialises the content with CRLF
 * line ends and a blank line after each section.
 */
#include "settings/ini_content.h"

#include <gtest/gtest.h>

TEST(IniContent, ReadingFollowsTheTextRules)
{
    IniContent ini;
    // A key before any section is dropped and comment lines are skipped. Whitespace around section
    // names, keys and values is trimmed, and only the first '=' splits a line. A line with no '='
    // is a key without a value. LF-only line ends are accepted too.
    ini.setText(QByteArray("orphan=ignored\r\n"
                           "; comment\r\n"
                           "  [ Setting ]  \r\n"
                           "  Name =  a=b=c  \r\n"
                           "flag\r\n"
                           "\r\n"
                           "[Other]\n"
                           "Num=$1F\n"));
    EXPECT_EQ(ini.sections(), QStringList({QStringLiteral("Setting"), QStringLiteral("Other")}));
    EXPECT_EQ(ini.readString(QStringLiteral("setting"), QStringLiteral("NAME"), {}), QStringLiteral("a=b=c"));
    EXPECT_TRUE(ini.valueExists(QStringLiteral("Setting"), QStringLiteral("flag")));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("Setting"), QStringLiteral("orphan")));
    // A '$' prefix reads hex, so $1F gives 31.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Other"), QStringLiteral("Num"), 0), 31);
}

TEST(IniContent, WritingKeepsOrderAndUnknownKeys)
{
    IniContent ini;
    ini.setText(QByteArray("[B]\r\nkeep=1\r\nflag\r\n[A]\r\nx=1\r\n"));
    // The existing key matches despite case and keeps its stored spelling "x". The new key in B
    // goes after that section's last entry, and the new section C goes at the end with true
    // written as 1.
    ini.writeString(QStringLiteral("a"), QStringLiteral("X"), QStringLiteral("2"));
    ini.writeBool(QStringLiteral("C"), QStringLiteral("On"), true);
    ini.writeInteger(QStringLiteral("B"), QStringLiteral("n"), -5);
    // The valueless "flag" line is kept as it was read.
    EXPECT_EQ(ini.text(), QByteArray("[B]\r\nkeep=1\r\nflag\r\nn=-5\r\n\r\n"
                                     "[A]\r\nx=2\r\n\r\n"
                                     "[C]\r\nOn=1\r\n\r\n"));
}

TEST(IniContent, TypedReadsFallBackOnMissingOrBadValues)
{
    IniContent ini;
    ini.setText(QByteArray("[S]\r\nbad=abc\r\nempty=\r\nzero=0\r\nseven=7\r\n"));
    const QString s = QStringLiteral("S");
    // A value that is not a number falls back to the default.
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("bad"), 3), 3);
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("missing"), 4), 4);
    // A key that is present but empty reads as an empty string, not as the default.
    EXPECT_EQ(ini.readString(s, QStringLiteral("empty"), QStringLiteral("d")), QString());
    // 0 reads false and any other integer reads true; an empty value falls back to the default.
    EXPECT_FALSE(ini.readBool(s, QStringLiteral("zero"), true));
    EXPECT_TRUE(ini.readBool(s, QStringLiteral("seven"), false));
    EXPECT_TRUE(ini.readBool(s, QStringLiteral("empty"), true));
}

TEST(IniContent, EraseAndDelete)
{
    IniContent ini;
    ini.setText(QByteArray("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n"));
    // Both delete and erase ignore case; only section A with its remaining key is left.
    ini.deleteKey(QStringLiteral("a"), QStringLiteral("X"));
    ini.eraseSection(QStringLiteral("b"));
    EXPECT_EQ(ini.text(), QByteArray("[A]\r\ny=2\r\n\r\n"));
}
