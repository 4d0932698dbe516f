/*
 * Reduces a list of recorded host calls to plain names or a number that a test can compare
 * directly, leaving the list unchanged.
 */
#pragma once
// Small readers over what a scenario recorded.

#include "harness/harness.h"

#include <algorithm>
#include <string>
#include <vector>

// One name per call, in recorded order, repeats kept.
inline std::vector<std::string> call_names(const std::vector<HostCall>& calls) {
    std::vector<std::string> names;
    for (const HostCall& call : calls) names.push_back(host_call_kind_name(call.kind));
    return names;
}

// Gives 0 for an empty list.
inline int count_calls(const std::vector<HostCall>& calls, HostCallKind kind) {
    return static_cast<int>(std::count_if(
        calls.begin(), calls.end(), [kind](const HostCall& call) { return call.kind == kind; }));
}
