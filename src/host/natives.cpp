#include "host/natives.h"

#include "host/host_api.h"
#include "platform/platform.h"

namespace {

struct NativeCall {
    uint64_t hash;
    const uint64_t* arguments;
    size_t count;
};

// Runs entirely under the guard: the host's three calls and the read of its result pointer,
// any of which may fault in a broken game.
uint64_t run_native(void* context) {
    const auto& call = *static_cast<NativeCall*>(context);
    host_api.nativeInit(call.hash);
    for (size_t i = 0; i < call.count; ++i) host_api.nativePush64(call.arguments[i]);
    return *host_api.nativeCall();
}

uint32_t s_fault_count;

} // namespace

uint64_t call_native(uint64_t hash, const uint64_t* arguments, size_t count, bool* faulted) {
    NativeCall call{hash, arguments, count};
    bool call_faulted = false;
    uint64_t result = platform_guarded_call(run_native, &call, call_faulted);
    if (call_faulted) ++s_fault_count;
    if (faulted) *faulted = call_faulted;
    return result;
}

uint32_t native_fault_count() {
    return s_fault_count;
}

bool native_exists(uint64_t hash) {
    return host_api.nativeExists(hash) != 0;
}
