#include "apo/inner_format_query.h"

HRESULT AskInnerApo(IAudioProcessingObject* pInnerApo, FormatQuery query, IAudioMediaType* pOppositeFormat,
                    IAudioMediaType* pRequestedFormat, IAudioMediaType** ppSupportedFormat) {
    if (pInnerApo == nullptr) return S_OK;
    if (ppSupportedFormat != nullptr) *ppSupportedFormat = nullptr;
    const HRESULT hr =
        query == FormatQuery::Input
            ? pInnerApo->IsInputFormatSupported(pOppositeFormat, pRequestedFormat, ppSupportedFormat)
            : pInnerApo->IsOutputFormatSupported(pOppositeFormat, pRequestedFormat, ppSupportedFormat);
    if (ppSupportedFormat != nullptr) {
        if (SUCCEEDED(hr) && *ppSupportedFormat != nullptr) (*ppSupportedFormat)->Release();
        *ppSupportedFormat = nullptr;
    }
    return FAILED(hr) ? hr : S_OK;
}
