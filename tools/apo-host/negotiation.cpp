/*
 * Settles the stream's format with the effect, first for input and then for output, and stops with
 * an error unless both answers are ones the host can feed. `Agree` applies the same checks to each
 * side and records the outcome as text for the report.
 */
#include "tools/apo-host/negotiation.h"

#include "tools/apo-host/host_media_type.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"

namespace {

// The format the effect agreed to for one side, checked against what the host can feed it.
ComRef<IAudioMediaType> Agree(const char* side, HRESULT hr, ComRef<IAudioMediaType> answer, IAudioMediaType* asked,
                              const StreamFormat& stream, std::string& agreed) {
    // The result is checked before the answer, which need not be set after a failure.
    if (FAILED(hr))
        throw ToolError(std::string("the effect refuses the ") + side + " format " + DescribeFormat(ReadFormat(asked)) +
                        ": " + HresultText(hr));
    if (!answer) throw ToolError(std::string("the effect answered the ") + side + " format query without a format");
    UNCOMPRESSEDAUDIOFORMAT format = ReadFormat(answer.get());
    // S_OK is acceptance; any other success code, such as S_FALSE, counts as a suggestion.
    agreed = DescribeFormat(format) + (hr == S_OK ? " (as offered)" : " (suggested by the effect)");
    // Rate and channels are checked before the sample type, so that the message names the right
    // obstacle. The rate is converted to float because the format holds it as one: 48000 is
    // compared with 48000.0f.
    if (format.dwSamplesPerFrame != stream.channels || format.fFramesPerSecond != float(stream.rate))
        throw ToolError(std::string("the effect suggests ") + DescribeFormat(format) + " for " + side + " instead of " +
                        DescribeFormat(ReadFormat(asked)) + ": the host does not resample or remix");
    if (!IsFloatStream(format, stream.channels, stream.rate))
        throw ToolError(std::string("the effect suggests ") + DescribeFormat(format) + " for " + side +
                        ": the host converts only to 32-bit float");
    return answer;
}

}  // namespace

NegotiatedFormats NegotiateFormats(IAudioProcessingObject* effect, const StreamFormat& stream) {
    ComRef<IAudioMediaType> own = CreateHostMediaType(stream);
    NegotiatedFormats result;
    result.asked = DescribeFormat(ReadFormat(own.get()));

    ComRef<IAudioMediaType> answer;
    HRESULT hr = effect->IsInputFormatSupported(nullptr, own.get(), answer.Out());
    result.input = Agree("input", hr, std::move(answer), own.get(), stream, result.agreedInput);

    // The input format just agreed goes along as the opposite side, so this query must come
    // second. The offer is again the stream's own format.
    hr = effect->IsOutputFormatSupported(result.input.get(), own.get(), answer.Out());
    result.output = Agree("output", hr, std::move(answer), own.get(), stream, result.agreedOutput);
    return result;
}
