#pragma once

// Tells the host that a main window opened (SetLibOpen) or closed (ResetLibOpen), with the
// host value of the latest CallProc. Both are exports of the host's executable itself, not of
// a library; a host without them is left alone, and nothing is reported.
void CallSetLibOpen();
void CallResetLibOpen();
