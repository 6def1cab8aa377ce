// Test support: the holder of a file in another process, under the name
// the tests of later folders include; it is support/file_holder.h. Only
// tests include this header.
#pragma once

#include "support/file_holder.h"
