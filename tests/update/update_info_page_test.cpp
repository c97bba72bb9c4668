#include "update/update_info_page.h"

#include <gtest/gtest.h>

namespace {

struct VersionCase
{
    const char *published;
    const char *running;
    int expected; // sign of compareVersions
};

class VersionCompare : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(VersionCompare, ComparesFourPartsAsNumbers)
{
    const VersionCase c = GetParam();
    const int result = compareVersions(QString::fromLatin1(c.published), QString::fromLatin1(c.running));
    EXPECT_EQ((result > 0) - (result < 0), c.expected) << c.published << " vs " << c.running;
    EXPECT_EQ(isNewerVersion(QString::fromLatin1(c.published), QString::fromLatin1(c.running)), c.expected > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionCompare,
    ::testing::Values(VersionCase{"4.0.17.0", "4.0.16.55", 1},
                      VersionCase{"4.0.16.55", "4.0.16.55", 0},
                      VersionCase{"4.0.9.99", "4.0.16.55", -1},   // 9 < 16: numbers, not text
                      VersionCase{"10.0.0.0", "9.9.9.9", 1},
                      VersionCase{"4.0.17", "4.0.16.55", 1},      // missing part counts as 0
                      VersionCase{"4.0", "4.0.0.0", 0},
                      VersionCase{"", "0.0.0.0", 0},
                      VersionCase{"4.x.17.0", "4.0.16.55", 1},   // "x" counts as 0
                      VersionCase{"4.0.16.beta", "4.0.16.0", 0},
                      VersionCase{"4.0.16.55.9", "4.0.16.55", 0}, // only four parts count
                      VersionCase{"99.99.99.99", "4.0.16.55", 1},
                      VersionCase{"4.1.0.0", "4.0.99.99", 1}));

TEST(UpdatePage, ReadsMetaItemsWithContentInAnyCase)
{
    const QByteArray page =
        "<HTML><HEAD>\r\n"
        "<META NAME=\"mxVersion\" CONTENT=\"4.0.17.0\">\r\n"
        "<META NAME=\"mxProduct\" content=\"Pellucan\">\r\n"
        "<META NAME=\"mxDownload\" Content=\"https://example.com/setup.sh\">\r\n"
        "<META NAME=\"mxRunParameters\" CONTENT=\"--silent\">\r\n"
        "<META NAME=\"mxAuthor\" CONTENT=\"Pellucan Team\"><META NAME=\"mxEmail\" CONTENT=\"a@b.c\">\n"
        "</HEAD></HTML>";
    const UpdatePageItems items = readUpdatePage(page);
    EXPECT_EQ(items.value(UpdateTags::Version), QStringLiteral("4.0.17.0"));
    EXPECT_EQ(items.value(UpdateTags::Product), QStringLiteral("Pellucan"));
    EXPECT_EQ(items.value(UpdateTags::Download), QStringLiteral("https://example.com/setup.sh"));
    EXPECT_EQ(items.value(UpdateTags::RunParameters), QStringLiteral("--silent"));
    EXPECT_EQ(items.value(UpdateTags::Author), QStringLiteral("Pellucan Team"));
    EXPECT_EQ(items.value(UpdateTags::Email), QStringLiteral("a@b.c"));
    EXPECT_EQ(items.size(), 6);
}

TEST(UpdatePage, IgnoresLinesThatDoNotNameAnItemAsWritten)
{
    const QByteArray page =
        "<meta name=\"mxVersion\" content=\"9.9.9.9\">\n"          // keyword not as written
        "<META NAME=mxProduct CONTENT=\"Pellucan\">\n"              // tag not quoted
        "<META NAME=\"mxDownload\" CONTENT=https://x/setup.sh>\n"   // value not quoted
        "<META NAME=\"mxEmail\" CONTENT=\"unterminated>\n"
        "<META NAME=\"mxAuthor\">\n"                                 // no CONTENT=
        "<META CONTENT=\"1.2.3.4\" NAME=\"mxVersion\">\n"         // CONTENT= before the name
        "mxVersion CONTENT=\"1.2.3.4\"\n";
    EXPECT_TRUE(readUpdatePage(page).isEmpty());
}

TEST(UpdatePage, FirstValueOfATagWins)
{
    const QByteArray page = "<META NAME=\"mxVersion\" CONTENT=\"4.0.17.0\">\n"
                            "<META NAME=\"mxVersion\" CONTENT=\"1.0.0.0\">\n";
    EXPECT_EQ(readUpdatePage(page).value(UpdateTags::Version), QStringLiteral("4.0.17.0"));
}

// A page may be as large as the download limit (1 MiB) in one line. Each
// tag of such a line used to search the rest of it again for CONTENT=, so
// the check hung for minutes; now it is one pass.
TEST(UpdatePage, OneLongLineOfManyTagsIsReadInOnePass)
{
    QByteArray page;
    for (int i = 0; i < 40000; ++i)
        page += "META NAME=\"t" + QByteArray::number(i) + "\" ";
    const QByteArray tail = " CONTENT=\"" + QByteArray(200000, 'x');
    // Without a closing quote no tag has a value.
    EXPECT_TRUE(readUpdatePage(page + tail).isEmpty());
    // With one, every tag before it takes that value.
    const UpdatePageItems items = readUpdatePage(page + tail + "\" META NAME=\"mxVersion\" CONTENT=\"4.0.17.0\"");
    EXPECT_EQ(items.size(), 40001);
    EXPECT_EQ(items.value(QStringLiteral("t39999")).size(), 200000);
    EXPECT_EQ(items.value(UpdateTags::Version), QStringLiteral("4.0.17.0"));
}

} // namespace
