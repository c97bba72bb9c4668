#include "platform/tls_trust.h"

#include <gtest/gtest.h>

// A fingerprint is compared as its letters and digits in upper case, so
// that one pasted with colons, blanks or in lower case still matches.
TEST(NormalizeFingerprint, KeepsLettersAndDigitsInUpperCase)
{
    struct Case
    {
        const char *text;
        const char *normalized;
    };
    for (const Case c : {Case{"", ""}, Case{"AB:cd:0f:19", "ABCD0F19"}, Case{" ab cd\r\n", "ABCD"},
                         Case{"a-b_c.d/E", "ABCDE"}, Case{"éz", "ÉZ"}, Case{"::--", ""}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NormalizeFingerprint(QString::fromUtf8(c.text)), QString::fromUtf8(c.normalized));
    }
}
