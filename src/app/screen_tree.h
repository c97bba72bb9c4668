#pragma once

#include <QString>

#include <memory>
#include <vector>

// One entry of the screen tree: "<screen class>" or "<screen class>-<label>".
class ScreenTreeNode
{
public:
    ScreenTreeNode(QString text, ScreenTreeNode *parent) : m_text(std::move(text)), m_parent(parent) {}

    const QString &Text() const { return m_text; }
    ScreenTreeNode *Parent() const { return m_parent; }
    int Count() const { return int(m_children.size()); }
    // Null outside 0 to Count() - 1.
    ScreenTreeNode *Child(int index) const;
    ScreenTreeNode *AddChild(const QString &text);

    // The text before the first "-", or the whole text.
    QString ClassName() const { return ClassPart(m_text); }
    // The text after the first "-", or the whole text.
    QString Label() const { return LabelPart(m_text); }

    static QString ClassPart(const QString &entryText);
    static QString LabelPart(const QString &entryText);

private:
    QString m_text;
    ScreenTreeNode *m_parent;
    std::vector<std::unique_ptr<ScreenTreeNode>> m_children;
};

// Which screen follows which. Fixed when the program is built.
class ScreenTree
{
public:
    // The program's tree: welcome, first step, then the report path and the
    // import path.
    static ScreenTree Standard();

    // Null when the tree has no entries.
    ScreenTreeNode *Top() const { return m_top.get(); }
    ScreenTreeNode *SetTop(const QString &text);
    bool IsEmpty() const { return !m_top; }

    // The entry whose class part equals `className` exactly, searched from
    // `start` depth first (the entry itself, then each child and its
    // subtree in order); null if absent or when `start` is null.
    static ScreenTreeNode *FindScreenNode(const QString &className, ScreenTreeNode *start);
    ScreenTreeNode *FindScreenNode(const QString &className) const { return FindScreenNode(className, Top()); }

private:
    std::unique_ptr<ScreenTreeNode> m_top;
};
