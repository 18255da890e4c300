/*
 * Holds the fixed wording for each state of the published record; only the unreadable store's text
 * takes in a reason from its caller.
 */
#include "tools/spectrum-view/view_state_text.h"

std::string LiveRecordText() { return "live"; }

std::string StaleRecordText() { return "stale: not renewed for over a second, its host is gone or stuck"; }

std::string ZeroRecordText() { return "all zero: stopped or silent"; }

std::string NoRecordText() { return "no record yet"; }

std::string UnreadableStoreText(const std::string& why) { return "the published store cannot be read: " + why; }
