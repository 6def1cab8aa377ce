// The caller's I/O state.
#include "caller/caller_state.h"

CallerIoState CallerIo;
