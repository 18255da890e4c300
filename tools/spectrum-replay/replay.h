// The replay loop: analysis blocks in, spectrum records out, over one analyser state.
#pragma once

#include <cstdio>

enum class RecordFormat { Binary, Text };

// Reads consecutive 16648-byte blocks from in until its end and writes one record per block.
// ToolError for a cut-short last block or an I/O failure, after the records of the whole blocks.
void ReplayBlocks(FILE* in, FILE* out, RecordFormat format);
