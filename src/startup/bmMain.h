#pragma once

class QWidget;

// The start-up procedure: one copy only, settings, message database, POS
// connection, store parameters, then the main window at the bottom right.
void Main();
// Moves a window so that it touches the right edge of the screen and its
// bottom lies 375 twips above the bottom of the screen.
void PlaceFormBottomRight(QWidget &window);
// The main window once start-up has loaded it; nullptr before.
QWidget *mainForm();
