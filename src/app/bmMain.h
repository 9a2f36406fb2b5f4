#pragma once

#include "platform/Screen.h"

#include <QString>

class QWidget;

// The start-up procedure: one copy only, settings, message database, POS
// connection, store parameters, then the main window at the bottom right.
void Main();
// The main window once start-up has loaded it; nullptr before.
QWidget *mainForm();
// Releases the main window and the databases before the program returns.
void EndMain();
// Loads Qt's own Traditional Chinese texts (message-box buttons, input
// boxes, context menus) from folder, Qt's translations folder when empty;
// false, with Qt's texts left as they are, when the file cannot be loaded.
bool loadQtTranslations(const QString &folder = QString());
