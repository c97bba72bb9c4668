#pragma once

class QWidget;

// The background of every wizard screen and settings page: white at the
// top to a light warm grey at the bottom. Call from paintEvent.
void paintPageGradient(QWidget &widget);
