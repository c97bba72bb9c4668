/*
 * Tests ScreenTree, the fixed tree of screens the wizard steps through: Standard() roots at
 * TfWelcome, which leads to TfFirstStep, which splits into a report branch and an invoice branch.
 * FindScreenNode looks a node up by exact class name, either from the tree's top or below a given
 * start node. ScreenTreeNode splits an entry into its class and its label at the first dash.
 */
#include "app/screen_tree.h"

#include <gtest/gtest.h>

TEST(ScreenTree, StandardTreeWalk)
{
    const ScreenTree tree = ScreenTree::Standard();
    ASSERT_FALSE(tree.IsEmpty());
    const ScreenTreeNode *top = tree.Top();
    EXPECT_EQ(top->Text(), QStringLiteral("TfWelcome"));
    EXPECT_EQ(top->Parent(), nullptr);
    // Counts are asserted before Child() is called, so a missing child stops the test instead of
    // dereferencing null.
    ASSERT_EQ(top->Count(), 1);

    const ScreenTreeNode *first = top->Child(0);
    EXPECT_EQ(first->Text(), QStringLiteral("TfFirstStep"));
    ASSERT_EQ(first->Count(), 2);
    EXPECT_EQ(first->Child(0)->Label(), QStringLiteral("Build Report"));
    EXPECT_EQ(first->Child(1)->Label(), QStringLiteral("Import Invoices"));
    // An index past the last child gives null instead of failing.
    EXPECT_EQ(first->Child(2), nullptr);

    // Each path: class, parent class, number of children.
    struct Row { const char *cls; const char *parent; int children; };
    // Each row pairs a class with its parent and its child count; the last screen of each branch
    // has zero children.
    const Row rows[] = {
        {"TfGetReportInfo", "TfFirstStep", 1},   {"TfBuildReport", "TfGetReportInfo", 1},
        {"TfReportFinished", "TfBuildReport", 0}, {"TfGetInvoiceInfo", "TfFirstStep", 1},
        {"TfImportBilling", "TfGetInvoiceInfo", 1}, {"TfInvoiceFinished", "TfImportBilling", 0},
    };
    for (const Row &r : rows) {
        // SCOPED_TRACE names the row in any failure raised inside the loop.
        SCOPED_TRACE(r.cls);
        const ScreenTreeNode *node = tree.FindScreenNode(QString::fromLatin1(r.cls));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->ClassName(), QString::fromLatin1(r.cls));
        EXPECT_EQ(node->Parent()->ClassName(), QString::fromLatin1(r.parent));
        EXPECT_EQ(node->Count(), r.children);
    }
}

TEST(ScreenTree, FindIsExactAndSearchesFromTheStartEntry)
{
    const ScreenTree tree = ScreenTree::Standard();
    // Lookup is case-sensitive, needs the bare class without its label part, rejects an empty name
    // and does not match a prefix.
    EXPECT_EQ(tree.FindScreenNode(QStringLiteral("tfwelcome")), nullptr);
    EXPECT_EQ(tree.FindScreenNode(QStringLiteral("TfGetReportInfo-Build Report")), nullptr);
    EXPECT_EQ(tree.FindScreenNode(QString()), nullptr);
    EXPECT_EQ(tree.FindScreenNode(QStringLiteral("TfGetReport")), nullptr);

    ScreenTreeNode *invoice = tree.FindScreenNode(QStringLiteral("TfGetInvoiceInfo"));
    // Starting at the invoice node searches only its own subtree, so the report branch is not
    // found there; a null start finds nothing at all.
    EXPECT_EQ(ScreenTree::FindScreenNode(QStringLiteral("TfBuildReport"), invoice), nullptr);
    EXPECT_NE(ScreenTree::FindScreenNode(QStringLiteral("TfInvoiceFinished"), invoice), nullptr);
    EXPECT_EQ(ScreenTree::FindScreenNode(QStringLiteral("TfWelcome"), nullptr), nullptr);
    EXPECT_TRUE(ScreenTree().IsEmpty());
}

TEST(ScreenTree, ClassAndLabelSplitAtTheFirstDash)
{
    EXPECT_EQ(ScreenTreeNode::ClassPart(QStringLiteral("TfA-Label-More")), QStringLiteral("TfA"));
    // Only the first dash splits, so the label keeps any later dashes; with no dash, the label
    // falls back to the whole text.
    EXPECT_EQ(ScreenTreeNode::LabelPart(QStringLiteral("TfA-Label-More")), QStringLiteral("Label-More"));
    EXPECT_EQ(ScreenTreeNode::ClassPart(QStringLiteral("TfB")), QStringLiteral("TfB"));
    EXPECT_EQ(ScreenTreeNode::LabelPart(QStringLiteral("TfB")), QStringLiteral("TfB"));
    EXPECT_EQ(ScreenTreeNode::ClassPart(QString()), QString());
}
