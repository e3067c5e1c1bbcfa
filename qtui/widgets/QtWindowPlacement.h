#pragma once

class QWidget;

// Moves the widget so that its frame is centred on the screen under the mouse
// cursor (the primary screen when no screen holds the cursor).
void CenterOnCursorScreen(QWidget* widget);
