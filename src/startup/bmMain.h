#pragma once

#include "platform/Screen.h"

class QWidget;

// The start-up procedure: one copy only, settings, message database, POS
// connection, store parameters, then the main window at the bottom right.
void Main();
// The main window once start-up has loaded it; nullptr before.
QWidget *mainForm();
// Releases the main window and the databases before the program returns.
void EndMain();
