/*
 * Exercises AskInnerApo, which puts a format query to a wrapped APO and keeps only whether it
 * refused. A scripted fake plays the inner APO, records what it was given and leaves a chosen
 * pointer behind. An acceptance and a suggestion both come out as S_OK with no format, so the
 * choice of format stays with the base.
 */
#include <gtest/gtest.h>

#include "apo/inner_format_query.h"
#include "tests/apo/test_formats.h"

namespace {

// An inner APO whose format queries answer as scripted and leave a scripted pointer behind.
class FakeInnerApo : public IAudioProcessingObject {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The fake lives on the stack, so its count is a constant and no Release can destroy it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetLatency(HNSTIME*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRegistrationProperties(APO_REG_PROPERTIES**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Initialize(UINT32, BYTE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsInputFormatSupported(IAudioMediaType* pOpposite, IAudioMediaType* pRequested,
                                                     IAudioMediaType** ppSupported) override {
        ++inputQueries;
        return Answer(pOpposite, pRequested, ppSupported);
    }
    HRESULT STDMETHODCALLTYPE IsOutputFormatSupported(IAudioMediaType* pOpposite, IAudioMediaType* pRequested,
                                                      IAudioMediaType** ppSupported) override {
        ++outputQueries;
        return Answer(pOpposite, pRequested, ppSupported);
    }
    HRESULT STDMETHODCALLTYPE GetInputChannelCount(UINT32*) override { return E_NOTIMPL; }

    HRESULT result = S_OK;
    // May be an address that is no object, but only together with a failing result.
    IAudioMediaType* pLeft = nullptr;  // added a reference to when the answer succeeds
    int inputQueries = 0;
    int outputQueries = 0;
    IAudioMediaType* pSeenOpposite = nullptr;
    IAudioMediaType* pSeenRequested = nullptr;
    // What *ppSupported held on arrival, which shows whether AskInnerApo cleared it before asking.
    IAudioMediaType* pSeenOnEntry = nullptr;

private:
    HRESULT Answer(IAudioMediaType* pOpposite, IAudioMediaType* pRequested, IAudioMediaType** ppSupported) {
        pSeenOpposite = pOpposite;
        pSeenRequested = pRequested;
        pSeenOnEntry = *ppSupported;
        // Follows the COM rule that a format handed out on success carries a reference for the
        // receiver. On failure nothing is added, which also keeps a stale pLeft from being
        // dereferenced.
        if (SUCCEEDED(result) && pLeft != nullptr) pLeft->AddRef();
        *ppSupported = pLeft;
        return result;
    }
};

TEST(AskInnerApo, OnlyARefusalIsTheAnswer) {
    IAudioMediaType* const pStale = reinterpret_cast<IAudioMediaType*>(0x10);
    FakeMediaType opposite(FloatUncompressed(2, 48000.0f));
    FakeMediaType requested(FloatUncompressed(2, 48000.0f));
    FakeMediaType suggestion(FloatUncompressed(2, 44100.0f));
    struct Case {
        const char* name;
        HRESULT innerResult;
        IAudioMediaType* pLeft;
        HRESULT expected;
    };
    // In the last row the inner APO fails yet leaves a non-null pointer. Releasing it would call
    // through address 0x10, so AskInnerApo must drop it unused.
    const Case cases[] = {
        {"accepted as requested", S_OK, &requested, S_OK},
        {"suggestion", S_FALSE, &suggestion, S_OK},
        {"refusal", APOERR_FORMAT_NOT_SUPPORTED, nullptr, APOERR_FORMAT_NOT_SUPPORTED},
        {"refusal leaving a stale pointer", E_FAIL, pStale, E_FAIL},
    };
    for (const FormatQuery query : {FormatQuery::Input, FormatQuery::Output}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(query == FormatQuery::Input ? "input query" : "output query");
            FakeInnerApo inner;
            inner.result = c.innerResult;
            inner.pLeft = c.pLeft;
            IAudioMediaType* pSupported = pStale;
            EXPECT_EQ(AskInnerApo(&inner, query, &opposite, &requested, &pSupported), c.expected);
            // Null even where the inner APO succeeded and set a format.
            EXPECT_EQ(pSupported, nullptr);
            EXPECT_EQ(inner.pSeenOnEntry, nullptr);
            EXPECT_EQ(inner.pSeenOpposite, &opposite);
            EXPECT_EQ(inner.pSeenRequested, &requested);
            EXPECT_EQ(inner.inputQueries, query == FormatQuery::Input ? 1 : 0);
            EXPECT_EQ(inner.outputQueries, query == FormatQuery::Output ? 1 : 0);
            // Back at 1 although the fake added a reference on success, so AskInnerApo released
            // what it was given.
            EXPECT_EQ(requested.refs, 1);
            EXPECT_EQ(suggestion.refs, 1);
        }
    }
}

TEST(AskInnerApo, WithoutAnInnerApoTheBaseAnswersAlone) {
    FakeMediaType requested(FloatUncompressed(2, 48000.0f));
    IAudioMediaType* pSupported = nullptr;
    // No inner APO means no objection, and the null opposite does not matter either.
    EXPECT_EQ(AskInnerApo(nullptr, FormatQuery::Input, nullptr, &requested, &pSupported), S_OK);
    EXPECT_EQ(pSupported, nullptr);
}

}  // namespace
