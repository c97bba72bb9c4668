/*
 * Shows the first-step screen from its designer form and, each time it is shown, makes its Next
 * and Other buttons bold in their own colours.
 */
#include "app/first_step_screen.h"

#include "ui_first_step_screen.h"

#include <QAbstractButton>

namespace {

void styleButton(QAbstractButton *button, const QColor &colour)
{
    if (!button)
        return;
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, colour);
    button->setPalette(palette);
}

} // namespace

TfFirstStep::TfFirstStep(QWidget *parent) : TfBase(parent), ui(std::make_unique<Ui::TfFirstStep>())
{
    ui->setupUi(this);
}

TfFirstStep::~TfFirstStep() = default;

void TfFirstStep::FormShow()
{
    // The base runs first, then the two button styles are applied.
    TfBase::FormShow();
    styleButton(NextBtn(), QColor(0, 0, 128));  // navy
    styleButton(OtherBtn(), QColor(0, 128, 0)); // green
}
