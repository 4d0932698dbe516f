#include "program_calls.h"

namespace {
ProgramCalls s_calls;
} // namespace
const ProgramCalls& program_calls = s_calls;

void use_program_calls(const ProgramCalls& calls) {
    s_calls = calls;
}
