/*
 * Builds the fixed tree of wizard screens and finds an entry in it by screen class. Each node owns
 * its children and keeps a plain pointer to its parent. An entry's text splits at its first dash
 * into a class name and a label.
 */
#include "app/screen_tree.h"

ScreenTreeNode *ScreenTreeNode::Child(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_children[size_t(index)].get();
}

ScreenTreeNode *ScreenTreeNode::AddChild(const QString &text)
{
    // The child is owned by m_children, so the returned pointer stays valid as long as this parent
    // lives.
    m_children.push_back(std::make_unique<ScreenTreeNode>(text, this));
    return m_children.back().get();
}

QString ScreenTreeNode::ClassPart(const QString &entryText)
{
    // Splits at the first dash only: "TfGetReportInfo-Build Report" gives "TfGetReportInfo". An
    // entry without a dash is its own class name.
    const qsizetype dash = entryText.indexOf(u'-');
    return dash < 0 ? entryText : entryText.left(dash);
}

QString ScreenTreeNode::LabelPart(const QString &entryText)
{
    const qsizetype dash = entryText.indexOf(u'-');
    // The same entry gives "Build Report". Any later dashes stay in the label.
    return dash < 0 ? entryText : entryText.mid(dash + 1);
}

ScreenTree ScreenTree::Standard()
{
    ScreenTree tree;
    ScreenTreeNode *welcome = tree.SetTop(QStringLiteral("TfWelcome"));
    ScreenTreeNode *firstStep = welcome->AddChild(QStringLiteral("TfFirstStep"));
    // Each AddChild returns the new child, so the chain nests: TfBuildReport under
    // TfGetReportInfo, and TfReportFinished under TfBuildReport.
    firstStep->AddChild(QStringLiteral("TfGetReportInfo-Build Report"))
        ->AddChild(QStringLiteral("TfBuildReport"))
        ->AddChild(QStringLiteral("TfReportFinished"));
    firstStep->AddChild(QStringLiteral("TfGetInvoiceInfo-Import Invoices"))
        ->AddChild(QStringLiteral("TfImportBilling"))
        ->AddChild(QStringLiteral("TfInvoiceFinished"));
    return tree;
}

ScreenTreeNode *ScreenTree::SetTop(const QString &text)
{
    // Setting a new top destroys the previous tree, so pointers to its nodes must not be kept
    // across this call.
    m_top = std::make_unique<ScreenTreeNode>(text, nullptr);
    return m_top.get();
}

ScreenTreeNode *ScreenTree::FindScreenNode(const QString &className, ScreenTreeNode *start)
{
    if (!start)
        return nullptr;
    // The node is tested before its children (pre-order), so with duplicate class names the first
    // one met in this order wins.
    if (start->ClassName() == className)
        return start;
    for (int i = 0; i < start->Count(); ++i) {
        if (ScreenTreeNode *found = FindScreenNode(className, start->Child(i)))
            return found;
    }
    return nullptr;
}
