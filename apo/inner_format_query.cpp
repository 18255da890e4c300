#include "apo/inner_format_query.h"

#include "platform/com_ref.h"

HRESULT AskInnerApo(IAudioProcessingObject* pInnerApo, FormatQuery query, IAudioMediaType* pOppositeFormat,
                    IAudioMediaType* pRequestedFormat, IAudioMediaType** ppSupportedFormat) {
    if (pInnerApo == nullptr) return S_OK;
    if (ppSupportedFormat != nullptr) *ppSupportedFormat = nullptr;
    const HRESULT hr = query == FormatQuery::Input
                           ? pInnerApo->IsInputFormatSupported(pOppositeFormat, pRequestedFormat, ppSupportedFormat)
                           : pInnerApo->IsOutputFormatSupported(pOppositeFormat, pRequestedFormat, ppSupportedFormat);
    if (ppSupportedFormat != nullptr) {
        // Only a success hands over a reference; what a failure leaves in the slot is not ours.
        if (SUCCEEDED(hr)) ComRef<IAudioMediaType> dropped(*ppSupportedFormat);
        *ppSupportedFormat = nullptr;
    }
    return FAILED(hr) ? hr : S_OK;
}
