#pragma once

#include <QLineEdit>
#include <QSet>
#include <QSpinBox>

#include <initializer_list>

// Which controls of a page changed after the page filled them from the
// profile. A control may show a stored value shortened (an edit's length
// limit) or clamped (a spin box's range); such a value goes back to the
// profile unchanged unless the user edited that control.
class EditedFields
{
public:
    // Call once the controls hold the profile's values.
    void watch(std::initializer_list<QWidget *> controls)
    {
        for (QWidget *control : controls) {
            const auto mark = [this, control] { m_edited.insert(control); };
            if (auto *edit = qobject_cast<QLineEdit *>(control))
                QObject::connect(edit, &QLineEdit::textChanged, edit, mark);
            else if (auto *spin = qobject_cast<QSpinBox *>(control))
                QObject::connect(spin, &QSpinBox::valueChanged, spin, mark);
        }
    }

    bool edited(const QWidget *control) const { return m_edited.contains(control); }

    // The edit's text when it was edited, else the stored value.
    QString text(const QLineEdit *edit, const QString &stored) const
    {
        return edited(edit) ? edit->text() : stored;
    }

private:
    QSet<const QWidget *> m_edited;
};
