#pragma once

class QLineEdit;

// Selects the whole text of a text box, so typing replaces it.
void SelectAllText(QLineEdit &box);
// Enter and Down move the focus to the next control (a Tab), Up to the
// previous one (Shift+Tab); other keys do nothing. key is a Qt key code.
void MoveFocusByKey(int key);
// Makes a focused push button of every window answer Enter and keypad Enter
// as it answers Space, wherever nothing else took the key: a window's key
// preview and a control's own meaning of Enter keep it. Installed once for
// the application; each window asks for it when it is made.
void ButtonsAnswerEnter();
