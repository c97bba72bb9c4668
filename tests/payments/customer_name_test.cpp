/*
 * Checks the four CustomerName helpers on stored names. "|||" separates first from last name, a
 * trailing "|C" marks a company, and any other name splits at its first space.
 */
#include "payments/customer_name.h"

#include <gtest/gtest.h>

namespace {

struct NameCase
{
    const char *stored;
    const char *first;
    const char *last;
    const char *display;
    bool company;
};

// A name without a space goes wholly to the last name; "|||" alone still displays as one space;
// only one trailing "|C" is taken off.
const NameCase kCases[] = {
    {"John|||Smith", "John", "Smith", "John Smith", false},
    {"Acme Heating|C", "Acme", "Heating", "Acme Heating", true},
    {"Acme|C", "", "Acme", "Acme", true},
    {"|||", "", "", " ", false},
    {"Mary Ann Lee", "Mary", "Ann Lee", "Mary Ann Lee", false}, // card holder or plain name
    {"Cher", "", "Cher", "Cher", false},
    {"", "", "", "", false},
    {"Ann Marie|||van Dyke", "Ann Marie", "van Dyke", "Ann Marie van Dyke", false},
    // Only the first marker counts.
    {"A|||B|||D", "A", "B|||D", "A B|||D", false},
    {"X|C|C", "", "X|C", "X|C", true},
};

TEST(CustomerName, SplitsDisplaysAndRecognisesCompanies)
{
    for (const NameCase &c : kCases) {
        const QString stored = QString::fromUtf8(c.stored);
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(CustomerName::FirstNamePart(stored), QString::fromUtf8(c.first));
        EXPECT_EQ(CustomerName::LastNamePart(stored), QString::fromUtf8(c.last));
        EXPECT_EQ(CustomerName::DisplayName(stored), QString::fromUtf8(c.display));
        EXPECT_EQ(CustomerName::IsCompanyName(stored), c.company);
    }
}

} // namespace
