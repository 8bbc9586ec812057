#pragma once
// The terms the installer shows in its message box when the terms link is clicked.

extern const char kTermsText[];
