// The band of hours in which withdrawals are refused, set by /F (from) and
// /T (to). Hours are numbered 1 to 24: hour n is the clock hour n - 1. The
// band runs from /F up to and including /T, wrapping from 24 to 1, so /F
// equal to /T bars every hour. A value outside 1 to 24 (or absent) counts
// as not given; when only one of the two is given nothing is barred.
#pragma once

#include <array>
#include <cstdint>

// Entry n - 1 is true when hour n is barred.
using HourSlots = std::array<bool, 24>;

// The barred hours for the pair (from, to), each 1..24 or 0 for not given.
HourSlots BarredHours(uint16_t from, uint16_t to);

// True when the current hour lies outside the band. A half-given pair
// sends "AN ERROR OCCURRED IN THE PARM LIST" and a bell first.
bool WithdrawalsAllowedNow();

// Tells the caller the time and the band: "It is currently ...", "You are
// unable to withdraw time now..." and the hours in 12-hour form.
void ShowWithdrawalWindow();
