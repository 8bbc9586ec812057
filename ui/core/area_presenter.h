#pragma once
// Putting a rectangle of a skinned window on screen, for code below the window layer (the
// controls): asks the window to compose and present what it shows now.
//
// Guards: nothing is presented before the window's first show ("Fc_Ckscxswc"), so a show
// effect is never preceded by a frame, and a presentation started while one runs
// ("Fc_Gxzy") is dropped, since the running one shows the newest layers anyway.
#include <windows.h>

void PresentHostArea(HWND host, const RECT& area);
