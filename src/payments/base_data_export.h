#pragma once

#include <QDialog>
#include <QSet>
#include <QString>
#include <QStringList>

class MemoryTable;
class QHBoxLayout;
class QPushButton;
class QTableView;
class QVBoxLayout;
class TableModel;
class TPelProfile;

// Base of the windows that show one of a profile's tables in a grid:
// pMain (the whole window) holds a body with InvoiceGrid and, at its
// bottom, the button bar pBottom with bViewErrorReport (hidden) and
// sbClose ("Close", closes with OK).
//
// The grid shows an item model (MemTable) over the profile's own table
// object, so the window sees the records the table holds, as they change,
// without a copy. The grid is read-only.
//
// To derive a window:
//   - fill the column lists in DefineHiddenColumns, DefineColumnCaptions
//     ("Field=Caption", in the order the columns should come first) and
//     DefineColumnWidths ("Field=pixels"); they are asked once, when the
//     view is first opened;
//   - add controls: BodyLayout() stacks the body (InvoiceGrid is its only
//     item; take it out with BodyLayout()->removeWidget() to place it
//     elsewhere); BottomLayout() is the button bar, left to right, with a
//     stretch in front of bViewErrorReport and sbClose;
//   - open the view: OpenInvoices(profile, date) for the profile's
//     invoices (override it to add a filter or display functions after
//     calling the base), or OpenView(table) for any other table;
//   - SetPanelGradient() colours pMain and pBottom.
class TfBaseDataExport : public QDialog
{
    Q_OBJECT

public:
    explicit TfBaseDataExport(QWidget *parent = nullptr);
    ~TfBaseDataExport() override;

    // The profile whose table is shown; null before a view is opened.
    TPelProfile *Profile() const { return m_profile; }
    // The invoice date OpenInvoices() was given.
    const QString &DateText() const { return m_dateText; }

    // Binds the window to the profile's invoice table and the date and
    // opens the view. Throws PelError "Could not connect to Invoice table."
    // when the table cannot be loaded.
    virtual void OpenInvoices(TPelProfile *profile, const QString &date);

    QTableView *InvoiceGrid() const { return m_grid; }
    // The view onto the table; null until a view is opened.
    TableModel *MemTable() const { return m_memTable; }

    // The customer name operations, for the name column and requests.
    virtual QString FirstNamePart(const QString &name) const;
    virtual QString LastNamePart(const QString &name) const;
    virtual QString DisplayName(const QString &name) const;
    virtual bool IsCompanyName(const QString &name) const;

    void sbCloseClick();

protected:
    virtual void DefineHiddenColumns(QStringList &hidden);
    virtual void DefineColumnCaptions(QStringList &captions);
    virtual void DefineColumnWidths(QStringList &widths);
    // Column lists applied to the grid (see the class comment).
    virtual void HideColumns();
    virtual void ApplyColumnCaptions();
    virtual void ApplyColumnWidths();

    // Shows `table` in the grid through a new MemTable and applies the
    // column lists. The table must outlive the window or CloseView().
    void OpenView(MemoryTable &table);
    // Detaches the grid from the table.
    void CloseView();
    void SetProfile(TPelProfile *profile) { m_profile = profile; }

    QWidget *pMain() const { return m_pMain; }
    QWidget *pBottom() const { return m_pBottom; }
    QVBoxLayout *BodyLayout() const { return m_body; }
    QHBoxLayout *BottomLayout() const { return m_bottom; }
    QPushButton *sbClose() const { return m_sbClose; }
    QPushButton *bViewErrorReport() const { return m_bViewErrorReport; }

    // A vertical gradient from `top` to `bottom` behind the panel.
    static void SetPanelGradient(QWidget *panel, const QColor &top, const QColor &bottom);

private:
    void defineColumnLists();
    int columnOf(const QString &field) const;

    TPelProfile *m_profile = nullptr;
    QString m_dateText;
    bool m_listsDefined = false;
    QSet<QString> m_hidden; // lower-case field names
    QStringList m_captions;
    QStringList m_widths;

    QWidget *m_pMain;
    QWidget *m_pBottom;
    QVBoxLayout *m_body;
    QHBoxLayout *m_bottom;
    QTableView *m_grid;
    QPushButton *m_sbClose;
    QPushButton *m_bViewErrorReport;
    TableModel *m_memTable = nullptr;
};
