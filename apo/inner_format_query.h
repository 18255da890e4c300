// The first half of an effect's format query: the chained inner APO is asked before the base
// rule. Its refusal is the answer; its acceptance or suggestion is not.
#pragma once

#include "platform/apo.h"

enum class FormatQuery { Input, Output };

// S_OK when there is no inner APO or it accepted, with *ppSupportedFormat null afterwards (a
// suggestion it made is released). A negative result is the inner APO's, with
// *ppSupportedFormat null: whatever the inner APO left there is neither released nor handed back.
HRESULT AskInnerApo(IAudioProcessingObject* pInnerApo, FormatQuery query, IAudioMediaType* pOppositeFormat,
                    IAudioMediaType* pRequestedFormat, IAudioMediaType** ppSupportedFormat);
