// ShowLocalLine, under the name the later folders include; it is
// util/local_screen.h.
#pragma once

#include "util/local_screen.h"
