/*
 * The wording for an all-zero record, a missing record and an unreadable store.
 */
#include "tools/common/view_state_text.h"

std::string ZeroRecordText() { return "all zero: stopped or silent"; }

std::string NoRecordText() { return "no record yet"; }

std::string UnreadableStoreText(const std::string& why) { return "the published store cannot be read: " + why; }
