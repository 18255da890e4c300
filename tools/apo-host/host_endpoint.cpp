/*
 * Builds the effect's initialization record around the endpoint's two stores, whose raw pointers
 * require the endpoint to outlive it.
 */
#include "tools/apo-host/host_endpoint.h"

APOInitSystemEffects HostEndpoint::InitRecord(REFCLSID effect) const {
    APOInitSystemEffects record{};
    record.APOInit.cbSize = sizeof(APOInitSystemEffects);
    record.APOInit.clsid = effect;
    record.pAPOEndpointProperties = deviceStore_.get();
    record.pAPOSystemEffectsProperties = systemEffectsStore_.get();
    return record;
}
