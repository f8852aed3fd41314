#pragma once

// Creates the application and the main form, runs the message loop until the form closes,
// and destroys the form. Needs the platform backend installed. Returns the exit code.
int RunApplication();
