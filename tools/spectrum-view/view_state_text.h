// What the console view and the window say of the published value, worded once for both.
#pragma once

#include <string>

// A record that its host keeps renewing.
std::string LiveRecordText();
// A record no longer renewed: its host ended without its zero record, or hangs.
std::string StaleRecordText();
// The zero record: the host unlocked, or the stream is silent.
std::string ZeroRecordText();
// No value yet, or one that is not a record.
std::string NoRecordText();
// The store's value could not be read, and why.
std::string UnreadableStoreText(const std::string& why);
