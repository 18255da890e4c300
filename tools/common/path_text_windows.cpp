/*
 * Fixes the Windows choice: PathText leaves a backslash as it is.
 */
#include "tools/common/path_text.h"

const bool kBackslashEscaped = false;
