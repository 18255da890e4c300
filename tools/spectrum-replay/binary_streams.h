// Standard input and output as bytes: records are binary, and text lines end in a bare newline
// on every build. Linux streams are bytes already; Windows translates line ends unless told not to.
#pragma once

void UseBinaryStandardStreams();
