// The format queries: the inner APO first, whose refusal is the answer, then the base rule.
#include "apo/inner_format_query.h"
#include "effect/crovuvivaza.h"

// The format must get past both the inner APO and the base, and the base's result is the one
// returned. pInnerApo is null until Initialize creates it and again after its own initialization
// fails, so a null pointer can be passed to the query.
HRESULT STDMETHODCALLTYPE CROVUVIVAZA::IsInputFormatSupported(IAudioMediaType* pOppositeFormat,
                                                              IAudioMediaType* pRequestedInputFormat,
                                                              IAudioMediaType** ppSupportedInputFormat) {
    const HRESULT hr = AskInnerApo(pInnerApo.get(), FormatQuery::Input, pOppositeFormat, pRequestedInputFormat,
                                   ppSupportedInputFormat);
    // S_FALSE is a success code, so it does not stop here; the base's answer replaces it.
    if (FAILED(hr)) return hr;
    return CApoBase::IsInputFormatSupported(pOppositeFormat, pRequestedInputFormat, ppSupportedInputFormat);
}

// Same order as for the input; only the FormatQuery value and the base method differ.
HRESULT STDMETHODCALLTYPE CROVUVIVAZA::IsOutputFormatSupported(IAudioMediaType* pOppositeFormat,
                                                               IAudioMediaType* pRequestedOutputFormat,
                                                               IAudioMediaType** ppSupportedOutputFormat) {
    const HRESULT hr = AskInnerApo(pInnerApo.get(), FormatQuery::Output, pOppositeFormat, pRequestedOutputFormat,
                                   ppSupportedOutputFormat);
    if (FAILED(hr)) return hr;
    return CApoBase::IsOutputFormatSupported(pOppositeFormat, pRequestedOutputFormat, ppSupportedOutputFormat);
}
