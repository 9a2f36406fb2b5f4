#pragma once

class QLineEdit;

// Selects the whole text of a text box, so typing replaces it.
void SelectAllText(QLineEdit &box);
// Enter and Down move the focus to the next control (a Tab), Up to the
// previous one (Shift+Tab); other keys do nothing. key is a Qt key code.
void MoveFocusByKey(int key);
