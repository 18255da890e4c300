// The replay loop: analysis blocks in, spectrum records out, over one analyser state.
#pragma once

#include <cstdio>

enum class RecordFormat { Binary, Text };

// Reads consecutive 16648-byte blocks from in until its end and writes one record per block.
// Returns the process exit code; a cut-short last block or an I/O failure is reported on err.
int ReplayBlocks(FILE* in, FILE* out, FILE* err, RecordFormat format);
