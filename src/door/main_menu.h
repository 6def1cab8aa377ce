// The main menu, shown at the top of every pass of the menu loop.
#pragma once

// Shows the window warning when withdrawals are barred now, the balance,
// the time left and the options, then waits for 1, 2, Q, ENTER (13) or,
// for a caller at security level 999 only, L; other keys are dropped
// unechoed. Echoes the key and three line ends and returns it upper-cased.
char ShowMainMenu();
