// This module's tables: the class table (the effect) and the APO records it registers.
#pragma once

#include "server/registration.h"

ServerTables ModuleTables();
