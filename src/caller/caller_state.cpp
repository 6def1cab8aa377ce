/*
 * Defines the single CallerIo shared by the caller's I/O, initially all false or zero.
 */
#include "caller/caller_state.h"

CallerIoState CallerIo;
