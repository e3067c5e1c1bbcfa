#pragma once

#include <functional>

class QWidget;

// Acts on the next modal dialog from inside its run: polls the active modal
// widget every few milliseconds and calls the action once with it. When no
// modal widget appears within the bound, the test fails; when the action
// leaves the dialog open past the bound, it is closed so the run ends.
void WhenModalAppears(std::function<void(QWidget*)> action, int boundMilliseconds = 10000);
